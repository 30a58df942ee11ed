/*
 * Decides whether a fetched install.json may be used, and turns each verdict into text for the
 * trace. The key comes from the exe's "MANIFESTKEY" resource unless a test override is set.
 * FetchAndCheckManifestTrust downloads the signature file from the file server with the manifest's
 * own query, then passes it and today's UTC date to CheckManifestTrust. That check runs in a fixed
 * order (signature present, well-formed, made by a carried key, expiry, version) and the first
 * failing step decides the verdict. A build without a key fetches nothing and calls every manifest
 * Trusted.
 */
#include <windows.h>

#include "engine/manifest_trust.h"

#include <algorithm>

#include "core/manifest.h"
#include "core/url_template.h"
#include "core/version.h"
#include "net/http.h"
#include "net/signature.h"
#include "win/module_resource.h"

namespace engine {

namespace {
// A function-local static is built on first use, so no order of static initialisation matters;
// empty means no override.
std::string& KeyOverride() {
  static std::string pem;
  return pem;
}
}  // namespace

const std::string& BuiltInManifestKey() {
  // The resource is read once, on the first call; the override is checked on every call, so
  // setting it back to empty returns this key.
  static const std::string key(win::RcData(nullptr, L"MANIFESTKEY"));
  return KeyOverride().empty() ? key : KeyOverride();
}

void OverrideManifestKeyForTests(const std::string& pem) { KeyOverride() = pem; }

const wchar_t* DescribeTrust(ManifestTrust trust) {
  switch (trust) {
    case ManifestTrust::Trusted:
      return L"manifest trusted";
    case ManifestTrust::NoSignature:
      return L"manifest refused: no signature served";
    case ManifestTrust::MalformedSignature:
      return L"manifest refused: the signature file is malformed";
    case ManifestTrust::WrongSignature:
      return L"manifest refused: not the built-in key's signature over these bytes";
    case ManifestTrust::Expired:
      return L"manifest refused: its \"Expires\" date has passed";
    case ManifestTrust::UnreadableExpiry:
      return L"manifest refused: its \"Expires\" value is no date";
    case ManifestTrust::NoExpiry:
      return L"manifest refused: it has no \"Expires\" date";
    case ManifestTrust::OlderThanInstalled:
      return L"manifest refused: it offers a version older than the installed one";
  }
  // Reached only for a value outside the enumerators, since the switch has no default.
  return L"manifest refused";
}

ManifestTrust CheckManifestTrust(std::string_view publicKeyPem, const core::Offer& offer,
                                 std::string_view signatureFile, const core::Date& todayUtc,
                                 std::string_view installedVersion) {
  // A failed fetch and an empty file both give an empty body, refused here before any parsing.
  if (signatureFile.empty()) return ManifestTrust::NoSignature;
  const auto signature = core::ParseManifestSignature(signatureFile);
  if (!signature) return ManifestTrust::MalformedSignature;
  // Any key the build carries may sign: while a release key is rotated it carries both.
  const std::vector<std::string_view> keys = core::PemPublicKeys(publicKeyPem);
  // With no key parsed from the PEM, none_of is true and the verdict is WrongSignature.
  if (std::none_of(keys.begin(), keys.end(), [&](std::string_view key) {
        return net::VerifyRsaSha256(key, offer.text, *signature);
      })) {
    return ManifestTrust::WrongSignature;
  }
  // The date is read only from verified bytes.
  switch (core::ExpiryFreshness(offer.expires, todayUtc)) {
    case core::Freshness::Expired:
      return ManifestTrust::Expired;
    case core::Freshness::UnreadableDate:
      return ManifestTrust::UnreadableExpiry;
    case core::Freshness::NoDate:
      return ManifestTrust::NoExpiry;
    case core::Freshness::Current:
      break;
  }
  // A validly signed older release is still a step back: its files may have known flaws.
  if (!installedVersion.empty() && core::CompareVersions(offer.version, installedVersion) < 0) {
    return ManifestTrust::OlderThanInstalled;
  }
  return ManifestTrust::Trusted;
}

core::Date TodayUtc() {
  SYSTEMTIME now;
  // GetSystemTime gives UTC, so the expiry day does not shift with the machine's time zone.
  GetSystemTime(&now);
  return core::Date{now.wYear, now.wMonth, now.wDay};
}

ManifestTrust FetchAndCheckManifestTrust(const core::Offer& offer, const std::string& query,
                                         unsigned long long deadline,
                                         std::string_view installedVersion) {
  const std::string& key = BuiltInManifestKey();
  // No key, no check: the signature file is never requested.
  if (key.empty()) return ManifestTrust::Trusted;
  const std::string url = std::string(core::FileServerBaseUrl()) + core::kSignatureFileName + query;
  const std::string signature = net::HttpGetToMemory(
      url,
      {.maxBytes = kMaxSignatureBytes, .deadline = deadline, .onProgress = {}, .createTarget = {}});
  return CheckManifestTrust(key, offer, signature, TodayUtc(), installedVersion);
}

}  // namespace engine
