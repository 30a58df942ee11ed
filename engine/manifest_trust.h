// Whether a fetched install.json may be used: always in a build without a manifest key; in a
// build with one, only when install.json.sig from the same server is the product team's
// signature over its exact bytes and its "Expires" date has not passed.
#pragma once
#include <string>
#include <string_view>

#include "core/manifest_signature.h"

namespace engine {

// The PEM public key built into this exe (its "MANIFESTKEY" resource); empty when the build
// was given none.
const std::string& BuiltInManifestKey();

enum class ManifestTrust {
  Trusted,
  NoSignature,         // not served, or an empty body
  MalformedSignature,  // not the signature file format
  WrongSignature,      // not this key's signature over these bytes
  Expired,             // "Expires" more than a day past
  UnreadableExpiry,    // an "Expires" value that is no date
};

// The verdict on manifest under publicKeyPem, given the body of install.json.sig.
ManifestTrust CheckManifestTrust(std::string_view publicKeyPem, std::string_view manifest,
                                 std::string_view signatureFile, const core::Date& todayUtc);

// Today's date in UTC from the system clock.
core::Date TodayUtc();

// With a built-in key: fetches install.json.sig beside install.json (same agent and attempts)
// and checks manifest against it. Without one: Trusted, and nothing is fetched.
ManifestTrust FetchAndCheckManifestTrust(std::string_view manifest);

}  // namespace engine
