// The detached signature of install.json and the manifest's "Expires" date. A release signed
// with the product team's offline key ships install.json.sig beside install.json:
//
//   tessaro-manifest-signature 1
//   rsa-3072-pkcs1-sha256
//   <the 384 signature bytes in base64, one line>
//
// The signature covers the exact bytes of install.json (RSASSA-PKCS1-v1_5 with SHA-256; the
// bytes big-endian as OpenSSL writes them).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr char kSignatureFileName[] = "install.json.sig";
inline constexpr std::size_t kSignatureBytes = 384;  // RSA-3072

// The text of a signature file for signature (which must be kSignatureBytes long).
std::string FormatManifestSignature(const std::vector<unsigned char>& signature);

// The signature bytes of a signature file; nothing when the text is not exactly the format above
// (lines may end "\r\n"; the last line break is optional).
std::optional<std::vector<unsigned char>> ParseManifestSignature(std::string_view text);

// The PEM public keys ("-----BEGIN PUBLIC KEY-----" to "-----END PUBLIC KEY-----") in text, in
// order: a build carries several while a release key is rotated, and any one of them may sign.
std::vector<std::string_view> PemPublicKeys(std::string_view text);

// Standard base64 with padding; decoding refuses anything else (whitespace included).
std::string EncodeBase64(const std::vector<unsigned char>& bytes);
std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text);

// A calendar date (proleptic Gregorian), as written "YYYY-MM-DD".
struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
};
std::optional<Date> ParseIsoDate(std::string_view text);  // exactly YYYY-MM-DD, a real date
std::string FormatIsoDate(const Date& date);
long DaysSinceEpoch(const Date& date);  // 1970-01-01 is day 0
Date DateFromDays(long days);

// The manifest's "Expires" value against today's UTC date. A manifest stays usable through the
// day after its date, so that no time zone sees it expire early.
enum class Freshness { Current, NoDate, UnreadableDate, Expired };
Freshness ExpiryFreshness(std::string_view expires, const Date& todayUtc);  // empty: none

}  // namespace core
