/*
 * Tests ParseVersion, which splits text on dots into int32 components, and CompareVersions, which
 * orders two such texts. An empty component reads as 0 and a trailing dot adds nothing. A
 * component's leading number is read with optional space or sign, and a value outside int32 reads
 * as 0. In comparisons, missing trailing components count as 0.
 */
#include "core/version.h"

#include <gtest/gtest.h>

namespace core {
namespace {

struct ParseCase {
  const char* text;
  std::vector<std::int32_t> expected;
};

// Prints the case's text in quotes, so an empty or space-led text stays visible in failure output.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ParseVersionTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseVersionTest, Parses) {
  EXPECT_EQ(ParseVersion(GetParam().text), GetParam().expected) << GetParam().text;
}

// "." gives {0} but "1.0." gives {1, 0}. "2147483647" is kept and "2147483648" becomes 0, as does
// any other out-of-range value.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseVersionTest,
    testing::Values(ParseCase{"1.0.0.5", {1, 0, 0, 5}}, ParseCase{"", {}},
                    ParseCase{"1..2", {1, 0, 2}}, ParseCase{"1.0.", {1, 0}},
                    ParseCase{"5beta", {5}}, ParseCase{" 7", {7}}, ParseCase{"-1", {-1}},
                    ParseCase{"+3", {3}}, ParseCase{"abc.2", {0, 2}},
                    ParseCase{"2147483647", {2147483647}}, ParseCase{"2147483648", {0}},
                    ParseCase{"-2147483649", {0}}, ParseCase{"99999999999999999999999", {0}},
                    ParseCase{".", {0}}));

struct CompareCase {
  const char* a;
  const char* b;
  int expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.a << " vs " << c.b; }

class CompareVersionsTest : public testing::TestWithParam<CompareCase> {};

// Each row is checked in both orders, and swapping the arguments must negate the result.
TEST_P(CompareVersionsTest, Compares) {
  EXPECT_EQ(CompareVersions(GetParam().a, GetParam().b), GetParam().expected)
      << GetParam().a << " vs " << GetParam().b;
  EXPECT_EQ(CompareVersions(GetParam().b, GetParam().a), -GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareVersionsTest,
    testing::Values(CompareCase{"1.0.0.6", "1.0.0.5", 1}, CompareCase{"1.0", "1.0.0.0", 0},
                    CompareCase{"1.9", "1.10", -1}, CompareCase{"", "", 0},
                    CompareCase{"2", "1.99.99", 1}, CompareCase{"1.0.", "1.0", 0},
                    CompareCase{"", "0.0", 0}, CompareCase{"1.2.0", "1.2", 0},
                    CompareCase{"-1", "0", -1},
                    // invalid components read as 0 and never stop the comparison
                    CompareCase{"1.x", "1.0", 0}, CompareCase{"1.x", "1.1", -1},
                    CompareCase{"1.99999999999", "1.0", 0}, CompareCase{"1..2", "1.0.2", 0}));

}  // namespace
}  // namespace core
