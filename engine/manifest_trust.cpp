#include <windows.h>

#include "engine/manifest_trust.h"

#include "core/url_template.h"
#include "net/http.h"
#include "net/signature.h"
#include "win/module_resource.h"

namespace engine {

const std::string& BuiltInManifestKey() {
  static const std::string key(win::RcData(nullptr, L"MANIFESTKEY"));
  return key;
}

ManifestTrust CheckManifestTrust(std::string_view publicKeyPem, std::string_view manifest,
                                 std::string_view signatureFile, const core::Date& todayUtc) {
  if (signatureFile.empty()) return ManifestTrust::NoSignature;
  const auto signature = core::ParseManifestSignature(signatureFile);
  if (!signature) return ManifestTrust::MalformedSignature;
  if (!net::VerifyRsaSha256(publicKeyPem, manifest, *signature)) {
    return ManifestTrust::WrongSignature;
  }
  // The date is read only from verified bytes.
  switch (core::ManifestFreshness(manifest, todayUtc)) {
    case core::Freshness::Expired:
      return ManifestTrust::Expired;
    case core::Freshness::UnreadableDate:
      return ManifestTrust::UnreadableExpiry;
    case core::Freshness::Current:
    case core::Freshness::NoDate:
      break;
  }
  return ManifestTrust::Trusted;
}

core::Date TodayUtc() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return core::Date{now.wYear, now.wMonth, now.wDay};
}

ManifestTrust FetchAndCheckManifestTrust(std::string_view manifest) {
  const std::string& key = BuiltInManifestKey();
  if (key.empty()) return ManifestTrust::Trusted;
  const std::string url = core::ExpandUrlTemplate(
      std::string(core::FileServerBaseUrl()) + core::kSignatureFileName + "?[rand]", "");
  return CheckManifestTrust(key, manifest, net::HttpGetToMemory(url), TodayUtc());
}

}  // namespace engine
