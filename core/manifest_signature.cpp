/*
 * Writes and reads the three-line signature file around its RSA signature bytes, using strict
 * base64 in both directions, and judges the manifest's "Expires" date. ParseManifestSignature
 * walks the text with NextLine and decodes the third line. ExpiryFreshness parses the date with
 * ParseIsoDate and compares day counts. ParseIsoDate itself rejects impossible dates by a round
 * trip through DaysSinceEpoch and DateFromDays. PemPublicKeys returns views into its argument, so
 * that text must outlive them.
 */
#include "core/manifest_signature.h"

#include <cstdio>

namespace core {
namespace {

constexpr char kFormatLine[] = "tessaro-manifest-signature 1";
constexpr char kAlgorithmLine[] = "rsa-3072-pkcs1-sha256";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a kAlphabet character; -1 for anything else, "=" and white space included, which makes
// DecodeBase64 refuse the text.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The next line of text from at (without its "\n" or "\r\n"); at moves past the break.
std::string_view NextLine(std::string_view text, std::size_t& at) {
  const std::size_t end = text.find('\n', at);
  std::string_view line =
      text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
  // With at already at the end the line comes back empty, so a missing line reads as empty; with
  // no break left, the rest of the text is the line.
  at = end == std::string_view::npos ? text.size() : end + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::string EncodeBase64(const std::vector<unsigned char>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Packs up to three bytes into a 24-bit group, absent bytes as zero, and emits six bits per
    // character; four bytes make two groups, the second with one byte, so eight characters ending
    // "==".
    const unsigned long group = (static_cast<unsigned long>(bytes[i]) << 16) |
                                (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::optional<std::vector<unsigned char>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const int padding = last ? (text[i + 3] == '=') + (text[i + 2] == '=') : 0;
    if (padding == 1 && text[i + 2] == '=') return std::nullopt;  // "x=y=" is no padding
    unsigned long group = 0;
    for (int k = 0; k < 4; ++k) {
      // Padding positions count as zero so that the group still holds 24 bits; "=" outside the
      // last group maps to -1 and fails.
      const int value = k >= 4 - padding ? 0 : Base64Value(text[i + k]);
      if (value < 0) return std::nullopt;
      group = (group << 6) | static_cast<unsigned long>(value);
    }
    // The bits that padding leaves unused must be zero, so that one text means one value.
    if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF))) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<unsigned char>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<unsigned char>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<unsigned char>(group));
  }
  return bytes;
}

std::string FormatManifestSignature(const std::vector<unsigned char>& signature) {
  return std::string(kFormatLine) + "\n" + kAlgorithmLine + "\n" + EncodeBase64(signature) + "\n";
}

std::optional<std::vector<unsigned char>> ParseManifestSignature(std::string_view text) {
  std::size_t at = 0;
  if (NextLine(text, at) != kFormatLine || NextLine(text, at) != kAlgorithmLine) {
    return std::nullopt;
  }
  const std::optional<std::vector<unsigned char>> bytes = DecodeBase64(NextLine(text, at));
  // at must reach the end: NextLine consumes one final break, but a fourth line or an extra blank
  // line leaves text behind and refuses the file; a missing third line decodes as empty and fails
  // the size check.
  if (at != text.size() || !bytes || bytes->size() != kSignatureBytes) return std::nullopt;
  return bytes;
}

std::optional<Date> ParseIsoDate(std::string_view text) {
  // Fixed layout: four year digits, two month digits, two day digits, with "-" at offsets 4 and 7;
  // signs and blanks fail the digit test.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8};
  const std::size_t lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (std::size_t k = 0; k < lengths[f]; ++k) {
      const char c = text[starts[f] + k];
      if (c < '0' || c > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (c - '0');
    }
  }
  const Date date{fields[0], fields[1], fields[2]};
  if (date.month < 1 || date.month > 12 || date.day < 1) return std::nullopt;
  // A real date: it survives the trip through the day count unchanged.
  const Date back = DateFromDays(DaysSinceEpoch(date));
  if (back.year != date.year || back.month != date.month || back.day != date.day) {
    return std::nullopt;
  }
  return date;
}

std::string FormatIsoDate(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100,
                date.day % 100);
  return text;
}

// Howard Hinnant's days_from_civil and civil_from_days.
long DaysSinceEpoch(const Date& date) {
  // Years are counted from March so that a leap day ends the counted year; January and February
  // belong to the year before.
  const long y = date.year - (date.month <= 2);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long mp = (date.month + 9) % 12;
  const long doy = (153 * mp + 2) / 5 + date.day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Date DateFromDays(long days) {
  days += 719468;
  const long era = (days >= 0 ? days : days - 146096) / 146097;
  const long doe = days - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return Date{static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

Freshness ExpiryFreshness(std::string_view expires, const Date& todayUtc) {
  if (expires.empty()) return Freshness::NoDate;
  const std::optional<Date> date = ParseIsoDate(expires);
  if (!date) return Freshness::UnreadableDate;
  // Expired only at two or more days past the date: with the date as day N, day N+1 is still
  // Current and N+2 is Expired.
  return DaysSinceEpoch(todayUtc) - DaysSinceEpoch(*date) > 1 ? Freshness::Expired
                                                              : Freshness::Current;
}

std::vector<std::string_view> PemPublicKeys(std::string_view text) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  std::vector<std::string_view> keys;
  for (std::size_t at = text.find(kBegin); at != std::string_view::npos;
       at = text.find(kBegin, at)) {
    // The end marker is sought after this begin marker; a begin with no end stops the scan, and
    // each view spans both markers.
    const std::size_t end = text.find(kEnd, at + kBegin.size());
    if (end == std::string_view::npos) break;
    keys.push_back(text.substr(at, end + kEnd.size() - at));
    at = end + kEnd.size();
  }
  return keys;
}

}  // namespace core
