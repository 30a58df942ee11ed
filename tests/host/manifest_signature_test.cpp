/*
 * Tests the strict readers that guard a manifest's signature and its expiry. They cover Base64
 * that must be canonical, the signature file layout, ISO dates and day counts, the one-day grace
 * of ExpiryFreshness, and picking every public key block from a PEM text. Each parser is exercised
 * both by round-trips through its formatter and by a list of near-miss inputs it must refuse.
 */
#include "core/manifest_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/manifest.h"

namespace core {
namespace {

// Gives a deterministic byte pattern that wraps modulo 256. With seed 250 the first bytes are 250,
// 1 and 8.
std::vector<unsigned char> Bytes(std::size_t count, unsigned char seed) {
  std::vector<unsigned char> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
  return bytes;
}

TEST(Base64Test, RoundTripsEveryPaddingLength) {
  // Lengths 0 through 7 cover every remainder modulo 3, so every padding form is round-tripped.
  for (std::size_t n = 0; n < 8; ++n) {
    const std::vector<unsigned char> bytes = Bytes(n, 250);
    EXPECT_EQ(DecodeBase64(EncodeBase64(bytes)), bytes) << n;
  }
  EXPECT_EQ(EncodeBase64({'M', 'a'}), "TWE=");
}

TEST(Base64Test, RefusesAnythingButCanonicalText) {
  // Refused inputs are missing padding, a blank, a trailing newline, padding in the middle, data
  // after padding, unused bits that are not zero ("TWF=" against the canonical "TWE="), a
  // misplaced '=' and characters outside the alphabet.
  for (const char* bad : {"TWE", "TW E", "TWE=\n", "T=E=", "TW==TWE=", "TWF=", "TQ=A", "@@@@"}) {
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
  }
}

TEST(ManifestSignatureTest, ParsesWhatItFormats) {
  const std::vector<unsigned char> signature = Bytes(kSignatureBytes, 3);
  const std::string text = FormatManifestSignature(signature);
  EXPECT_EQ(ParseManifestSignature(text), signature);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ParseManifestSignature(crlf), signature);
  // CRLF line ends and a missing final newline are both accepted. Extra text, a blank line or a
  // wrapped body after the body is not.
  EXPECT_EQ(ParseManifestSignature(text.substr(0, text.size() - 1)), signature);
}

TEST(ManifestSignatureTest, RefusesOtherTexts) {
  const std::string good = FormatManifestSignature(Bytes(kSignatureBytes, 3));
  const std::string body = EncodeBase64(Bytes(kSignatureBytes, 3));
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"other format version", "tessaro-manifest-signature 2\nrsa-3072-pkcs1-sha256\n" + body},
      {"other algorithm", "tessaro-manifest-signature 1\necdsa-p256-sha256\n" + body},
      {"short signature", FormatManifestSignature(Bytes(kSignatureBytes - 1, 3))},
      {"long signature", FormatManifestSignature(Bytes(kSignatureBytes + 3, 3))},
      {"text after it", good + "x\n"},
      {"blank line after it", good + "\n"},
      {"body wrapped", good.substr(0, good.size() - 200) + "\n" + good.substr(good.size() - 200)},
      {"html error page", "<html><body>404</body></html>"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseManifestSignature(c.text)) << c.name;
}

TEST(IsoDateTest, ParsesRealDatesOnly) {
  const auto leap = ParseIsoDate("2028-02-29");
  ASSERT_TRUE(leap);
  EXPECT_EQ(FormatIsoDate(*leap), "2028-02-29");
  // Only real calendar days in strict YYYY-MM-DD with ASCII digits pass. A non-leap 29 February,
  // month 13 or 0, day 31 of a 30-day month, a one-digit month, slashes, a trailing blank, empty
  // text and full-width digits all fail.
  for (const char* bad : {"2027-02-29", "2026-13-01", "2026-00-10", "2026-04-31", "2026-1-01",
                          "2026/01/01", "2026-01-01 ", "", "２０２６-01-01"}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
}

TEST(IsoDateTest, DayCountsRoundTrip) {
  EXPECT_EQ(DaysSinceEpoch({1970, 1, 1}), 0);
  EXPECT_EQ(DaysSinceEpoch({2000, 3, 1}) - DaysSinceEpoch({2000, 2, 28}), 2);
  // Steps of 37 from before the epoch to far after it check that DateFromDays inverts
  // DaysSinceEpoch, including negative day numbers.
  for (long day = -800; day < 80000; day += 37) {
    EXPECT_EQ(DaysSinceEpoch(DateFromDays(day)), day);
  }
}

TEST(ExpiryFreshnessTest, AllowsOneDayPastTheDate) {
  const Date today{2026, 12, 13};
  const struct {
    const char* manifest;
    Freshness expected;
  } cases[] = {
      {R"({"Vison":"1"})", Freshness::NoDate},
      {R"({"Expires":"2027-01-01"})", Freshness::Current},
      {R"({"Expires":"2026-12-13"})", Freshness::Current},
      {R"({"Expires":"2026-12-12"})", Freshness::Current},  // yesterday: some zone's today
      {R"({"Expires":"2026-12-11"})", Freshness::Expired},
      {R"({"Expires":"2025-12-31"})", Freshness::Expired},
      {R"({"Expires":"soon"})", Freshness::UnreadableDate},
      {R"({"Expires":""})", Freshness::NoDate},
  };
  // The expiry date stays Current through one day after it, because that day is still today in
  // some time zone. It is Expired from two days after. A missing or empty value is NoDate, and a
  // non-date is UnreadableDate.
  for (const auto& c : cases)
    EXPECT_EQ(ExpiryFreshness(ManifestValue(c.manifest, "Expires"), today), c.expected)
        << c.manifest;
  // The one-day grace also holds across a year boundary.
  EXPECT_EQ(ExpiryFreshness("2026-12-31", {2027, 1, 1}), Freshness::Current);
  EXPECT_EQ(ExpiryFreshness("2026-12-31", {2027, 1, 2}), Freshness::Expired);
}

}  // namespace
}  // namespace core

namespace core {
namespace {

TEST(PemPublicKeysTest, EveryBlockInOrder) {
  const std::string a = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----";
  const std::string b = "-----BEGIN PUBLIC KEY-----\r\nBBBB\r\n-----END PUBLIC KEY-----";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> keys;
  } cases[] = {
      {"one", a + "\n", {a}},
      {"two, as a rotation carries them", a + "\n" + b + "\n", {a, b}},
      {"none", "no key here", {}},
      {"a block cut short", a + "\n-----BEGIN PUBLIC KEY-----\nCCCC\n", {a}},
  };
  // Each complete BEGIN…END block is returned in order, as written, including CRLF, without its
  // trailing newline. A block with no END line is dropped.
  for (const Case& c : cases) {
    const std::vector<std::string_view> found = PemPublicKeys(c.text);
    EXPECT_EQ(std::vector<std::string>(found.begin(), found.end()), c.keys) << c.name;
  }
}

}  // namespace
}  // namespace core
