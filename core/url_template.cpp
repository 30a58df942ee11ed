/*
 * Expands URL templates and escapes URLs for sending. ExpandUrlTemplate copies the template and
 * replaces the tokens in a fixed order through ReplaceAll, then turns backslashes into slashes.
 * The two-argument form uses the build-time file server URL. PercentEncodeForRequest escapes bytes
 * on its own.
 */
#include "core/url_template.h"

#include <functional>

#include "core/random.h"

namespace core {
namespace {

void ReplaceAll(std::string& text, std::string_view token,
                const std::function<std::string()>& replacement) {
  std::size_t at = 0;
  while ((at = text.find(token, at)) != std::string::npos) {
    // The replacement is called once per occurrence, so each "[rand]" gets its own number.
    const std::string inserted = replacement();
    text.replace(at, token.size(), inserted);
    // A base URL holding "[host]" is not expanded again by this pass. The later "[vision]" and
    // "[rand]" passes still search it.
    at += inserted.size();  // inserted text is not searched again by this pass
  }
}

}  // namespace

std::string_view FileServerBaseUrl() { return TESSARO_FILE_SERVER_URL; }

std::string_view BuildInfo() {
  // The macros are string literals, so they are joined with the text at compile time.
  return "TessaroBuildInfo:server=" TESSARO_FILE_SERVER_URL ";website=" TESSARO_WEBSITE_URL ";";
}

std::string ExpandUrlTemplate(std::string_view urlTemplate, std::string_view version) {
  return ExpandUrlTemplate(urlTemplate, version, FileServerBaseUrl());
}

std::string ExpandUrlTemplate(std::string_view urlTemplate, std::string_view version,
                              std::string_view baseUrl) {
  std::string url(urlTemplate);
  ReplaceAll(url, "[host]", [baseUrl] { return std::string(baseUrl); });
  ReplaceAll(url, "[vision]", [&] { return std::string(version); });
  ReplaceAll(url, "[rand]", [] { return std::to_string(NextRandom()); });
  // This runs after all expansions, so backslashes in the version or base URL turn too.
  for (char& c : url) {
    if (c == '\\') c = '/';
  }
  return url;
}

std::string PercentEncodeForRequest(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // A space (0x20) becomes %20 and byte 0xE4 becomes %E4. '%' (0x25) passes unchanged, so
    // existing escapes stay.
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace core
