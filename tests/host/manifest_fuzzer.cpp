// libFuzzer target: the manifest reader, the file list, URL expansion, version comparison and
// the signature file and "Expires" readers must never crash, hang or read out of bounds on any
// input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/manifest.h"
#include "engine/manifest_signature.h"
#include "net/url_template.h"
#include "net/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"AppName", "AppDes", "Vison", "VSTO", "Cmd", "url"}) {
    (void)engine::ManifestValue(text, key);
  }
  (void)engine::UnescapeJsonText(text);
  const std::string version = engine::ManifestValue(text, "Vison");
  for (const auto& entry : engine::ParseFileList(text, version)) {
    if (entry.url.empty() || !engine::IsInstallRelativePath(entry.path)) __builtin_trap();
  }
  (void)net::ExpandUrlTemplate(text, version);
  const auto signature = engine::ParseManifestSignature(text);
  if (signature && signature->size() != engine::kSignatureBytes) __builtin_trap();
  (void)engine::ManifestFreshness(text, engine::Date{2026, 12, 13});
  const std::size_t half = size / 2;
  const int order = net::CompareVersions(text.substr(0, half), text.substr(half));
  if (order < -1 || order > 1) __builtin_trap();
  if (net::CompareVersions(text, text) != 0) __builtin_trap();
  return 0;
}
