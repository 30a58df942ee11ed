// libFuzzer target: the manifest reader, the offer, the file list, URL expansion, version
// comparison and the signature file and "Expires" readers must never crash, hang or read out of
// bounds on any input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/manifest.h"
#include "core/manifest_signature.h"
#include "core/offer.h"
#include "core/url_template.h"
#include "core/version.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* key : {"AppName", "AppDes", "Vison", "VSTO", "Cmd", "url"}) {
    (void)core::ManifestValue(text, key);
  }
  (void)core::UnescapeJsonText(text);
  const std::string version = core::ManifestValue(text, "Vison");
  for (const auto& entry : core::ParseFileList(text, version)) {
    if (entry.url.empty() || !core::IsInstallRelativePath(entry.path)) __builtin_trap();
  }
  const core::Offer offer = core::ReadOffer(std::string(text));
  if (offer.version != version || offer.text != text) __builtin_trap();
  (void)core::ExpandUrlTemplate(text, version);
  const auto signature = core::ParseManifestSignature(text);
  if (signature && signature->size() != core::kSignatureBytes) __builtin_trap();
  (void)core::ExpiryFreshness(offer.expires, core::Date{2026, 12, 13});
  const std::size_t half = size / 2;
  const int order = core::CompareVersions(text.substr(0, half), text.substr(half));
  if (order < -1 || order > 1) __builtin_trap();
  if (core::CompareVersions(text, text) != 0) __builtin_trap();
  return 0;
}
