/*
 * Tests how URL templates expand and how request URLs are percent-encoded. The expansion cases
 * show that "[host]" becomes FileServerBaseUrl(), "[vision]" becomes the given version,
 * backslashes become slashes, and each "[rand]" becomes a number drawn from the seeded generator.
 * The generator tests reseed before expanding and reseed again before drawing, so the expected
 * numbers can be rebuilt from the same seed. Tokens are matched only in lower case and only when
 * closed.
 */
#include "core/url_template.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/random.h"

namespace core {
namespace {

// Copies the base into a std::string so it can be spliced into an expected value with replace.
std::string Base() { return std::string(FileServerBaseUrl()); }

TEST(FileServerBaseUrlTest, EndsWithSlash) {
  ASSERT_FALSE(FileServerBaseUrl().empty());
  EXPECT_EQ(FileServerBaseUrl().back(), '/');
}

struct ExpandCase {
  const char* name;
  std::string urlTemplate;
  std::string version;
  std::string expected;  // "{base}" stands for FileServerBaseUrl()
};

// Lets gtest print only the case name in failure output, in place of the struct's raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, Expands) {
  std::string expected = GetParam().expected;
  const auto at = expected.find("{base}");
  if (at != std::string::npos) expected.replace(at, 6, Base());
  EXPECT_EQ(ExpandUrlTemplate(GetParam().urlTemplate, GetParam().version), expected);
}

// The version is inserted once and is not searched again for "[vision]". Its backslashes are still
// turned into slashes ("1\2" gives "v=1/2"). The last argument names each instance after the
// case's name field.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTest,
    testing::Values(
        ExpandCase{"NoTokensOnlySlashes", "http://h/a\\b", "1", "http://h/a/b"},
        ExpandCase{"HostAndVersion", "[host]a/[vision]/b.zip", "1.2", "{base}a/1.2/b.zip"},
        ExpandCase{"BackslashesBecomeSlashes", "[host]a\\b\\c.dll", "", "{base}a/b/c.dll"},
        ExpandCase{"EmptyVersionRemovesToken", "x/[vision]/y", "", "x//y"},
        ExpandCase{"WrongCaseNotAToken", "[VISION]/[Host]", "1", "[VISION]/[Host]"},
        ExpandCase{"UnclosedNotAToken", "[vision/[host", "1", "[vision/[host"},
        ExpandCase{"VersionContainingTokenInsertedOnce", "[vision]", "a[vision]b", "a[vision]b"},
        ExpandCase{"BackslashInVersionConverted", "v=[vision]", "1\\2", "v=1/2"},
        ExpandCase{"TwoVersions", "[vision]-[vision]", "3", "3-3"}),
    [](const auto& info) { return std::string(info.param.name); });

// The regex allows "0" or one to five digits with no leading zero. Reseeding with 12345 and
// drawing twice must give the two numbers in order, so each "[rand]" draws once, left to right.
TEST(ExpandRandTest, EachOccurrenceDrawsANumberInRange) {
  SeedRandom(12345);
  const std::string url = ExpandUrlTemplate("a?[rand]&[rand]", "");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(url, m, std::regex(R"(a\?(0|[1-9]\d{0,4})&(0|[1-9]\d{0,4}))")))
      << url;
  SeedRandom(12345);
  const int first = NextRandom();
  const int second = NextRandom();
  EXPECT_EQ(m[1].str(), std::to_string(first));
  EXPECT_EQ(m[2].str(), std::to_string(second));
}

// A "[rand]" that arrives inside the inserted version is still expanded, and it draws exactly one
// number.
TEST(ExpandRandTest, RandInsideInsertedVersionIsExpanded) {
  SeedRandom(7);
  const std::string url = ExpandUrlTemplate("[vision]", "v[rand]");
  SeedRandom(7);
  EXPECT_EQ(url, "v" + std::to_string(NextRandom()));
}

// '%' is printable, so an existing "%41" passes through unchanged. UTF-8 bytes, space, tab, 0x7F
// and 0x01 are escaped with upper-case hex, and empty input gives empty output.
TEST(PercentEncodeTest, OnlyBytesOutsidePrintableAsciiAreEscaped) {
  EXPECT_EQ(PercentEncodeForRequest("http://h/1.0/docs/说明书.txt?x=1&y=%41"),
            "http://h/1.0/docs/%E8%AF%B4%E6%98%8E%E4%B9%A6.txt?x=1&y=%41");
  EXPECT_EQ(PercentEncodeForRequest("http://h/a b\t"), "http://h/a%20b%09");
  EXPECT_EQ(PercentEncodeForRequest(std::string("\x7f\x01", 2)), "%7F%01");
  EXPECT_EQ(PercentEncodeForRequest(""), "");
}

// Each of 2000 draws lies in 0..32767, and reseeding with the same seed repeats the whole
// sequence.
TEST(RandomTest, StaysWithin15BitsAndReseedRepeats) {
  SeedRandom(99);
  std::vector<int> first;
  for (int i = 0; i < 2000; ++i) {
    const int v = NextRandom();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 32767);
    first.push_back(v);
  }
  SeedRandom(99);
  for (int expected : first) ASSERT_EQ(NextRandom(), expected);
}

}  // namespace
}  // namespace core
