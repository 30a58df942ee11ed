#include <windows.h>

#include "engine/manifest_trust.h"

#include "net/http.h"
#include "net/signature.h"
#include "net/url_template.h"
#include "system/module_resource.h"

namespace engine {

const std::string& BuiltInManifestKey() {
  static const std::string key(win::RcData(nullptr, L"MANIFESTKEY"));
  return key;
}

ManifestTrust CheckManifestTrust(std::string_view publicKeyPem, std::string_view manifest,
                                 std::string_view signatureFile, const Date& todayUtc) {
  if (signatureFile.empty()) return ManifestTrust::NoSignature;
  const auto signature = ParseManifestSignature(signatureFile);
  if (!signature) return ManifestTrust::MalformedSignature;
  if (!net::VerifyRsaSha256(publicKeyPem, manifest, *signature)) {
    return ManifestTrust::WrongSignature;
  }
  // The date is read only from verified bytes.
  switch (ManifestFreshness(manifest, todayUtc)) {
    case Freshness::Expired:
      return ManifestTrust::Expired;
    case Freshness::UnreadableDate:
      return ManifestTrust::UnreadableExpiry;
    case Freshness::Current:
    case Freshness::NoDate:
      break;
  }
  return ManifestTrust::Trusted;
}

Date TodayUtc() {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return Date{now.wYear, now.wMonth, now.wDay};
}

ManifestTrust FetchAndCheckManifestTrust(std::string_view manifest) {
  const std::string& key = BuiltInManifestKey();
  if (key.empty()) return ManifestTrust::Trusted;
  const std::string url = net::ExpandUrlTemplate(
      std::string(net::FileServerBaseUrl()) + kSignatureFileName + "?[rand]", "");
  return CheckManifestTrust(key, manifest, net::HttpGetToMemory(url), TodayUtc());
}

}  // namespace engine
