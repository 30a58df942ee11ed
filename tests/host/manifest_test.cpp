/*
 * Pins the manifest text readers. ManifestValue is a plain scan for the first quoted key, not a
 * JSON parser, so the tests record its exact behaviour on odd input. UnescapeJsonText handles a
 * small set of escapes. ParseFileList walks the "Files" array, expands URL templates and drops
 * unsafe paths. The file also covers hash comparison, the hash lookup for a path, the
 * install-relative path rule, the manifest shape check and the byte count reader.
 */
#include "core/manifest.h"

#include <gtest/gtest.h>

#include "core/url_template.h"

namespace core {
namespace {

struct ValueCase {
  const char* name;
  std::string text;
  const char* key;
  std::string expected;
};

// Makes gtest print only the case name when a parameterised case fails, instead of the whole
// struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class ManifestValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ManifestValueTest, ReadsValue) {
  EXPECT_EQ(ManifestValue(GetParam().text, GetParam().key), GetParam().expected);
}

// Cases are named after their name field, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestValueTest,
    testing::Values(
        ValueCase{"Plain", R"({"AppName": "Tessaro"})", "AppName", "Tessaro"},
        ValueCase{"FirstOccurrenceWins", R"({"AppName":"A","AppName":"B"})", "AppName", "A"},
        ValueCase{"KeyInsideNestedObject", R"({"Files":[{"Vison":"9"}],"Vison":"1"})", "Vison",
                  "9"},
        ValueCase{"KeyMatchedAsEarlierStringValue",
                  R"({"x":"AppName","y":"other","AppName":"Real"})", "AppName", "other"},
        ValueCase{"CaseSensitive", R"({"appname":"a"})", "AppName", ""},
        ValueCase{"Missing", R"({"A":"1"})", "B", ""},
        ValueCase{"NothingAfterKey", R"("AppName")", "AppName", ""},
        ValueCase{"NoColon", R"({"AppName" "x"})", "AppName", ""},
        ValueCase{"OnlySpaceAfterColon", "{\"AppName\": \t\r\n", "AppName", ""},
        ValueCase{"NullLiteral", R"({"AppName": null})", "AppName", "null"},
        ValueCase{"Number", R"({"AppName":123,"x":1})", "AppName", "123"},
        ValueCase{"UnquotedEndsAtBrace", R"({"A":true})", "A", "true"},
        ValueCase{"UnquotedEndsAtBracket", R"(["A":5])", "A", "5"},
        ValueCase{"UnquotedToEnd", R"("A":abc)", "A", "abc"},
        ValueCase{"EscapedQuote", R"({"A":"say \"hi\""})", "A", "say \"hi\""},
        ValueCase{
            "TrailingEscapedBackslashRunsOn",
            R"({"A":"x\\","B":"y"})",
            "A",
            "x\\\",",
        },
        ValueCase{"TrailingEscapedBackslashNoEnd", R"({"A":"x\\)", "A", ""},
        ValueCase{"Unterminated", R"({"A":"abc)", "A", ""},
        ValueCase{"Utf8Kept", R"({"AppName":"办公助手"})", "AppName", "办公助手"},
        ValueCase{"EmptyString", R"({"A":""})", "A", ""},
        ValueCase{"WhatLiesBeforeColonIsIgnored", R"({"A" junk : "v"})", "A", "v"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnescapeCase {
  const char* name;
  std::string raw;
  std::string expected;
};

void PrintTo(const UnescapeCase& c, std::ostream* os) { *os << c.name; }

class UnescapeTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(UnescapeTest, Unescapes) {
  EXPECT_EQ(UnescapeJsonText(GetParam().raw), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnescapeTest,
    testing::Values(UnescapeCase{"Simple", R"(a\"b\/c\\d)", "a\"b/c\\d"},
                    UnescapeCase{"Controls", R"(\n\r\t)", "\n\r\t"},
                    UnescapeCase{"CompleteUnicodeEscapeVanishes", R"(\u4e2d)", ""},
                    UnescapeCase{"UnicodeEscapeInText", R"(a\u00e9b)", "ab"},
                    UnescapeCase{"UnicodeDropsWhateverFollows", R"(\uZZZZtail)", "tail"},
                    UnescapeCase{"ShortUnicodeKeepsU", R"(x\u12)", "xu12"},
                    UnescapeCase{"FourAfterUAtEnd", R"(\u123)", "u123"},
                    UnescapeCase{"OtherEscapeKeepsBackslash", R"(\b\f\x)", "\\b\\f\\x"},
                    UnescapeCase{"LoneTrailingBackslash", "ab\\", "ab\\"},
                    UnescapeCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The expansion of "[host]" is taken from FileServerBaseUrl, so the test does not depend on that
// value.
std::string Base() { return std::string(core::FileServerBaseUrl()); }

TEST(ParseFileListTest, ReadsEntriesInOrderWithExpandedUrls) {
  const std::string text = R"({"Vison":"1.2","Files":[
    {"url":"[host][vision]/a.dll","path":"x64/lib/a.dll","hash":"ABC"},
    {"url":"http://h/b","path":"b.txt"}]})";
  // "[host][vision]" expands to the base URL followed by the given version. '/' in a path becomes
  // '\\', and a missing hash reads as "".
  const auto list = ParseFileList(text, "1.2");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].url, Base() + "1.2/a.dll");
  EXPECT_EQ(list[0].path, "x64\\lib\\a.dll");
  EXPECT_EQ(list[0].hash, "ABC");
  EXPECT_EQ(list[1].url, "http://h/b");
  EXPECT_EQ(list[1].hash, "");
}

struct ListCase {
  const char* name;
  std::string text;
  std::vector<std::string> paths;  // accepted entries' paths, in order
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class ParseFileListCases : public testing::TestWithParam<ListCase> {};

TEST_P(ParseFileListCases, AcceptsExpectedEntries) {
  std::vector<std::string> paths;
  for (const auto& e : ParseFileList(GetParam().text, "1")) paths.push_back(e.path);
  EXPECT_EQ(paths, GetParam().paths);
}

// Rows show the list reader's rules. "Files" beats "files" wherever it stands, and other casings
// are ignored. A '[' must follow the key. Entries without url or path are skipped and duplicates
// kept. Reading stops at the closing ']'. Braces are counted even inside string values, so a '{'
// or '}' in a value shifts where an entry ends.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseFileListCases,
    testing::Values(
        ListCase{"UpperFilesWinsWhereverItStands",
                 R"({"files":[{"url":"u","path":"lower"}],"Files":[{"url":"u","path":"upper"}]})",
                 {"upper"}},
        ListCase{"LowerFilesWhenNoUpper", R"({"files":[{"url":"u","path":"a"}]})", {"a"}},
        ListCase{"OtherSpellingNotRecognised", R"({"FILES":[{"url":"u","path":"a"}]})", {}},
        ListCase{"NoBracket", R"({"Files": {"url":"u","path":"a"}})", {}},
        ListCase{"BracketAtEnd", R"({"Files":[)", {}},
        ListCase{"EmptyArray", R"({"Files":[]})", {}},
        ListCase{"SkipsWithoutUrlOrPath",
                 R"({"Files":[{"path":"a"},{"url":"u"},{"url":"u","path":"ok"}]})",
                 {"ok"}},
        ListCase{"DuplicatesRemain",
                 R"({"Files":[{"url":"u","path":"a"},{"url":"u","path":"a"}]})",
                 {"a", "a"}},
        ListCase{"StopsAtClosingBracket",
                 R"({"Files":[{"url":"u","path":"a"}],"Other":{"url":"u","path":"b"}})",
                 {"a"}},
        ListCase{"BraceInValueSwallowsNextObject",
                 R"({"Files":[{"url":"u","path":"a{b"},{"url":"u","path":"c"}]})",
                 {"a{b"}},
        ListCase{"UnbalancedBraceEndsParseKeepingEarlier",
                 R"({"Files":[{"url":"u","path":"a"},{"url":"u","path":"b{"}])",
                 {"a"}},
        ListCase{"CloseBraceInValueEndsObjectEarly",
                 R"({"Files":[{"path":"a}b","url":"u"},{"url":"u","path":"c"}]})",
                 {"c"}},
        ListCase{"NoCommaBetweenObjects",
                 R"({"Files":[{"url":"u","path":"a"}{"url":"u","path":"b"}]})",
                 {"a"}},
        // Paths that would leave the install directory are skipped like missing paths.
        ListCase{"UnsafePathsSkipped",
                 R"({"Files":[{"url":"u","path":"C:/Windows/x.dll"},{"url":"u","path":"/abs"},
                   {"url":"u","path":"//server/share/x"},{"url":"u","path":"../up.dll"},
                   {"url":"u","path":"a/../../b"},{"url":"u","path":"a.txt:stream"},
                   {"url":"u","path":"a/.../b"},{"url":"u","path":"./fine/..name"}]})",
                 {".\\fine\\..name"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lengths must be equal, and only ASCII letter case is ignored. Two empty hashes match.
TEST(HashesMatchTest, IgnoresAsciiCaseOnly) {
  EXPECT_TRUE(HashesMatch("ab09ff", "AB09FF"));
  EXPECT_TRUE(HashesMatch("", ""));
  EXPECT_FALSE(HashesMatch("", "ab"));
  EXPECT_FALSE(HashesMatch("ab", "abc"));
  EXPECT_FALSE(HashesMatch("ab", "ac"));
}

// The last entry matching the path wins, because it is the file left on disk. Matching ignores
// case and slash direction, as Windows compares names. A bare file name, a trailing blank or an
// empty path matches nothing and gives "".
TEST(ManifestHashForTest, TheLastEntryForThePathAsWindowsComparesNames) {
  const std::vector<FileEntry> files = {{"u", "tools\\post.exe", "aa"},
                                        {"u", "ndp48-web.exe", "bb"},
                                        {"u", "Tools\\Post.EXE", "cc"},
                                        {"u", "nohash.exe", ""}};
  struct Row {
    const char* path;
    const char* hash;
  } rows[] = {{"tools/post.exe", "cc"},   // the later entry is the file on disk
              {"TOOLS\\POST.EXE", "cc"},  // names differ in case only
              {"ndp48-web.exe", "bb"},   {"nohash.exe", ""},
              {"post.exe", ""},  // a file name alone is another path
              {"ndp48-web.exe ", ""},    {"", ""}};
  for (const Row& r : rows) EXPECT_EQ(ManifestHashFor(files, r.path), r.hash) << r.path;
  EXPECT_EQ(ManifestHashFor({}, "a.exe"), "");
}

struct PathCase {
  const char* path;
  bool inside;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }

class InstallRelativePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(InstallRelativePathTest, Judges) {
  EXPECT_EQ(IsInstallRelativePath(GetParam().path), GetParam().inside) << GetParam().path;
}

// A path must be relative, with no drive, root or UNC start and no ':'. It may have no "..", "..."
// or ".. " segment and no control or reserved character. No segment may be a device name (CON,
// PRN, AUX, NUL, COM1–9, LPT1–9), even with an extension or trailing blank. The staging folder and
// the record file are refused only at the top level and in any case.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallRelativePathTest,
    testing::Values(
        PathCase{"a.dll", true}, PathCase{"sub\\a.dll", true}, PathCase{".\\a", true},
        PathCase{"a..b\\c", true}, PathCase{"", false}, PathCase{"\\a", false},
        PathCase{"\\\\srv\\s", false}, PathCase{"C:a", false}, PathCase{"a:b", false},
        PathCase{"..", false}, PathCase{"a\\..", false}, PathCase{"a\\.. \\b", false},
        PathCase{"...\\b", false},
        // the installer's staging folder, however written
        PathCase{".tessaro-staging\\a.dll", false}, PathCase{".\\.Tessaro-Staging\\a", false},
        PathCase{".tessaro-staging. \\a", false}, PathCase{".tessaro-staging", false},
        PathCase{"sub\\.tessaro-staging\\a", true}, PathCase{".tessaro-stagingx\\a", true},
        PathCase{".Tessaro-Installed.JSON", false}, PathCase{"sub\\.tessaro-installed.json", true},
        // names Windows would not give a file, or that open a device
        PathCase{"a\tb.dll", false}, PathCase{"a\x01", false}, PathCase{"a<b", false},
        PathCase{"a>b", false}, PathCase{"a\"b", false}, PathCase{"a|b", false},
        PathCase{"a?b", false}, PathCase{"a*b", false}, PathCase{"CON", false},
        PathCase{"fonts\\NUL.ttf", false}, PathCase{"com1", false}, PathCase{"Lpt9.log", false},
        PathCase{"aux .txt", false}, PathCase{"prn\\a", false}, PathCase{"COM0", true},
        PathCase{"LPT10", true}, PathCase{"console", true}, PathCase{"nul-ish.txt", true},
        PathCase{"sub\\conx.dll", true}));

// A NUL inside the path (a std::string_view, not a C string) is refused too.
TEST(InstallRelativePathTest, ANulInsideThePathIsRefused) {
  // Both an embedded NUL and a trailing NUL inside the view are refused. A C-string check would
  // not see either.
  EXPECT_FALSE(IsInstallRelativePath(std::string_view("a\0.dll", 5)));
  EXPECT_FALSE(IsInstallRelativePath(std::string_view("ok.dll\0", 7)));
}

// A fetched body is used only when it can be a whole manifest: a page that is no JSON object
// and an object that never closes (a transfer cut short) are not.
TEST(ManifestShapeTest, WholeNotAManifestOrCutShort) {
  // A leading BOM and whitespace are skipped, and the first character must be '{'. Braces inside
  // strings and escaped quotes are ignored when counting. Once the object closes, the body is
  // Whole whatever follows it. An object that never closes is CutShort.
  struct Row {
    const char* name;
    std::string body;
    ManifestShape shape;
  } rows[] = {
      {"Plain", R"({"Vison": "1.0"})", ManifestShape::Whole},
      {"BomAndSpace", "\xEF\xBB\xBF \r\n\t{\"a\": {}}\n", ManifestShape::Whole},
      {"BracesInStrings", R"({"a": "}{", "b": "\"}"})", ManifestShape::Whole},
      {"TrailingTextAfterTheObject", "{}\ngarbage", ManifestShape::Whole},
      {"HtmlPage", "<html><body>登录</body></html>", ManifestShape::NotAManifest},
      {"Empty", "", ManifestShape::NotAManifest},
      {"OnlyBom", "\xEF\xBB\xBF", ManifestShape::NotAManifest},
      {"ArrayFirst", "[{}]", ManifestShape::NotAManifest},
      {"CutAfterAnInnerObject", R"({"Files": [{"url": "a"})", ManifestShape::CutShort},
      {"CutInsideAString", R"({"AppName": "Tess)", ManifestShape::CutShort},
      {"CutAfterTheOpeningBrace", "{", ManifestShape::CutShort},
  };
  for (const Row& r : rows) EXPECT_EQ(CheckManifestShape(r.body), r.shape) << r.name;
}

// Only plain decimal digits parse. Empty text, signs, blanks, letters and fractions give 0. The
// largest 64-bit value also gives 0, while a 19-digit value below it is kept.
TEST(ByteCountTest, DecimalDigitsOnly) {
  struct Row {
    const char* text;
    std::uint64_t value;
  } rows[] = {{"0", 0},
              {"1234", 1234},
              {"18446744073709551615", 0},
              {"9999999999999999999", 9999999999999999999ull},
              {"", 0},
              {"12a", 0},
              {"-5", 0},
              {" 5", 0},
              {"5.0", 0}};
  for (const Row& r : rows) EXPECT_EQ(ParseByteCount(r.text), r.value) << r.text;
}

// A size may be a number or quoted digits. The sized flag tells a given 0, which means an empty
// file, apart from a missing or unreadable size, since both leave size at 0.
TEST(FileListTest, AnEntryCarriesItsSize) {
  const std::vector<FileEntry> files = ParseFileList(
      R"({"Files": [{"url": "[host]a", "path": "a", "size": 12345},)"
      R"( {"url": "[host]b", "path": "b", "size": "77"}, {"url": "[host]c", "path": "c"}]})",
      "1.0");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].size, 12345u);
  EXPECT_EQ(files[1].size, 77u);
  EXPECT_EQ(files[2].size, 0u) << "none given";
  EXPECT_TRUE(files[0].sized);
  EXPECT_TRUE(files[1].sized);
  EXPECT_FALSE(files[2].sized) << "none given: the limit of unsized entries applies";
  const auto empty = ParseFileList(R"({"Files": [{"url": "u", "path": "e", "size": 0},)"
                                   R"( {"url": "u", "path": "f", "size": "x"}]})",
                                   "1");
  ASSERT_EQ(empty.size(), 2u);
  EXPECT_TRUE(empty[0].sized) << "an empty file's size";
  EXPECT_FALSE(empty[1].sized) << "no byte count";
}

}  // namespace
}  // namespace core
