// Whether a fetched install.json may be used: always in a build without a manifest key; in a
// build with one, only when install.json.sig from the same server is the product team's
// signature over its exact bytes and its "Expires" date has not passed.
#pragma once
#include <string>
#include <string_view>

#include "core/manifest_signature.h"
#include "core/offer.h"

namespace engine {

// The PEM public key built into this exe (its "MANIFESTKEY" resource); empty when the build
// was given none.
const std::string& BuiltInManifestKey();
// Makes BuiltInManifestKey() return pem instead (empty: the built-in one again). Test seam: set
// before any worker starts.
void OverrideManifestKeyForTests(const std::string& pem);

enum class ManifestTrust {
  Trusted,
  NoSignature,         // not served, or an empty body
  MalformedSignature,  // not the signature file format
  WrongSignature,      // not this key's signature over these bytes
  Expired,             // "Expires" more than a day past
  UnreadableExpiry,    // an "Expires" value that is no date
  NoExpiry,            // no "Expires": a signed copy would be good for ever
  OlderThanInstalled,  // "Vison" below the installed version: a replayed older release
};

// The cause of a verdict, for the trace.
const wchar_t* DescribeTrust(ManifestTrust trust);

// The verdict on the offer's manifest under publicKeyPem, given the body of install.json.sig and
// the installed version (empty when none).
ManifestTrust CheckManifestTrust(std::string_view publicKeyPem, const core::Offer& offer,
                                 std::string_view signatureFile, const core::Date& todayUtc,
                                 std::string_view installedVersion = {});

// Today's date in UTC from the system clock.
core::Date TodayUtc();

// The signature file is a few hundred bytes; more is not one.
inline constexpr unsigned long kMaxSignatureBytes = 4096;

// With a built-in key: fetches install.json.sig beside install.json with the same query (so a
// cache pairs them as the server does) before deadline (a GetTickCount64() value) and checks
// the offer against it. Without one: Trusted, and nothing is fetched.
ManifestTrust FetchAndCheckManifestTrust(const core::Offer& offer, const std::string& query,
                                         unsigned long long deadline,
                                         std::string_view installedVersion);

}  // namespace engine
