/*
 * Tests the release tool's manifest writer and checker together. MakeManifest turns options plus a
 * list of path and hash pairs into manifest text, and the tests read that text back through
 * core::ManifestValue and core::ParseFileList and through CheckManifest. CheckManifest returns a
 * Report holding errors and warnings along with the resolved button label, VSTO URL and entries.
 * Report lines are matched by fragment, never by whole text. Options() gives one complete
 * baseline, and each test changes one field of it at a time.
 */
#include "tools/release/release_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace release {
namespace {

// Sixty-four hex digits, the length a hash needs to pass the checker; the ShortHash case shows
// that three digits draw a "not 64 hex digits" warning.
const std::string kHash(64, 'a');

// Name and description are non-ASCII so the round trip covers text outside ASCII. The "[host]"
// prefix in vsto is a placeholder that CheckManifest replaces with CheckOptions::host, as the
// hosted case further down shows.
MakeOptions Options() {
  MakeOptions options;
  options.name = "办公助手";
  options.description = "让办公更简单";
  options.version = "2.4.1";
  options.vsto = "[host]vsto/vstor_redist.exe";
  options.command = "tools/post.exe";
  options.expires = "2030-01-01";
  return options;
}

// The files are given unsorted and with forward slashes. The expectations show that the written
// list is sorted by path and that path separators become backslashes, while the url keeps forward
// slashes under the base plus the version plus "/".
TEST(MakeManifestTest, InstallerReadsBackEveryFileAndValue) {
  const std::vector<ReleaseFile> files = {{"b/二.dll", std::string(64, 'b')},
                                          {"a.txt", kHash},
                                          {"x64/lib/c.dll", std::string(64, 'c')}};
  const MadeManifest made = MakeManifest(Options(), files);
  ASSERT_EQ(made.error, "");
  EXPECT_EQ(core::ManifestValue(made.text, "AppName"), "办公助手");
  EXPECT_EQ(core::ManifestValue(made.text, "AppDes"), "让办公更简单");
  EXPECT_EQ(core::ManifestValue(made.text, "Vison"), "2.4.1");
  EXPECT_EQ(core::ManifestValue(made.text, "Cmd"), "tools/post.exe");
  EXPECT_EQ(core::ManifestValue(made.text, "Expires"), "2030-01-01");
  const auto entries = core::ParseFileList(made.text, "2.4.1");
  ASSERT_EQ(entries.size(), 3u);
  // The expected url is built from the same base the parser uses, so the test does not depend on
  // that base's value.
  const std::string base(core::FileServerBaseUrl());
  EXPECT_EQ(entries[0].path, "a.txt");  // sorted: deterministic order
  EXPECT_EQ(entries[1].path, "b\\二.dll");
  EXPECT_EQ(entries[1].url, base + "2.4.1/b/二.dll");
  EXPECT_EQ(entries[1].hash, std::string(64, 'b'));
  EXPECT_EQ(entries[2].path, "x64\\lib\\c.dll");
  // With default CheckOptions this small release lacks the product files, so the only complaints
  // allowed, as errors or as warnings, are "is not in the list" ones.
  const Report report = CheckManifest(made.text, {});
  // Iterating over pointers to both vectors lets one body check errors and warnings alike.
  for (const auto* list : {&report.errors, &report.warnings}) {
    for (const std::string& said : *list) {
      EXPECT_NE(said.find("is not in the list"), std::string::npos) << said;  // only absent files
    }
  }
}

TEST(MakeManifestTest, RefusesWhatTheInstallerWouldMisread) {
  struct Row {
    const char* name;
    std::string path;
    std::string appName;
    const char* mentions;
  } rows[] = {{"BraceInPath", "a{1}.txt", "T", "a{1}.txt"},
              {"QuoteInPath", "a\"b.txt", "T", "a\"b.txt"},
              {"BackslashU", "a\\u0041.txt", "T", "\\u"},
              {"ParentPath", "../up.txt", "T", "../up.txt"},
              {"ColonInPath", "a:b.txt", "T", "a:b.txt"},
              {"BraceInName", "a.txt", "T{x}", "AppName"},
              {"DeviceName", "fonts/NUL.ttf", "T", "no Windows file name"},
              {"ControlCharacter", "a\tb.txt", "T", "a control character"},
              {"Wildcard", "a*.txt", "T", "no Windows file name"}};
  for (const Row& r : rows) {
    MakeOptions options = Options();
    options.name = r.appName;
    const MadeManifest made = MakeManifest(options, {{r.path, kHash}});
    // Empty text is how MakeManifest signals refusal; the reason is carried only in error.
    EXPECT_EQ(made.text, "") << r.name;
    EXPECT_NE(made.error.find(r.mentions), std::string::npos) << r.name << ": " << made.error;
  }
}

// The manifest is hand-written rather than made by MakeManifest, so it can hold what MakeManifest
// would refuse to write.
struct QuirkCase {
  const char* name;
  std::string manifest;
  const char* warning;  // a fragment the report must contain
};
// gtest calls this to print a parameter, so a failure names the case instead of dumping its bytes.
void PrintTo(const QuirkCase& c, std::ostream* os) { *os << c.name; }

class CheckQuirksTest : public testing::TestWithParam<QuirkCase> {};

// Passes when any one warning contains the case's fragment; the other warnings are not inspected.
TEST_P(CheckQuirksTest, Warns) {
  const Report report = CheckManifest(GetParam().manifest, {});
  const bool found = std::any_of(
      report.warnings.begin(), report.warnings.end(),
      [](const std::string& w) { return w.find(GetParam().warning) != std::string::npos; });
  EXPECT_TRUE(found) << GetParam().name;
  // Beside the quirk, only the product files and the VSTO runtime these small lists lack.
  for (const std::string& error : report.errors) {
    // Besides absent files and the missing VSTO runtime, any error is tolerated only in a manifest
    // with no "url" key anywhere.
    EXPECT_TRUE(error.find("is not in the list") != std::string::npos ||
                error.find("no VSTO runtime") != std::string::npos ||
                GetParam().manifest.find("\"url\"") == std::string::npos)
        << error;
  }
}

// A well-formed file object with url, path and a valid hash, so that each quirky list also holds
// one usable entry beside the odd one.
const std::string kOk = R"({"url":"u","path":"ok.txt","hash":")" + kHash + R"("})";

INSTANTIATE_TEST_SUITE_P(
    Manifests, CheckQuirksTest,
    testing::Values(
        QuirkCase{"NoUrl", R"({"Vison":"1","Files":[{"path":"a"},)" + kOk + "]}", "no \"url\""},
        QuirkCase{"NoPath", R"({"Vison":"1","Files":[{"url":"u"},)" + kOk + "]}", "no \"path\""},
        QuirkCase{"UnsafePath", R"({"Vison":"1","Files":[{"url":"u","path":"../x"},)" + kOk + "]}",
                  "leaves the install directory"},
        QuirkCase{"MissingHash", R"({"Vison":"1","Files":[{"url":"u","path":"a"}]})", "no hash"},
        QuirkCase{"ShortHash", R"({"Vison":"1","Files":[{"url":"u","path":"a","hash":"abc"}]})",
                  "not 64 hex digits"},
        QuirkCase{"DuplicatePath", R"({"Vison":"1","Files":[)" + kOk + "," + kOk + "]}",
                  "repeats a path"},
        QuirkCase{"KeyInsideFileObject",
                  R"({"Files":[{"url":"u","path":"a","Vison":"9"}],"Vison":"1"})",
                  "inside a file object"},
        QuirkCase{"KeyAsStringValue", R"({"AppDes":"AppName","AppName":"X","Files":[)" + kOk + "]}",
                  "found first as a string value"},
        QuirkCase{"BraceInValue",
                  R"({"Vison":"1","Files":[{"url":"u","path":"a{b}","hash":")" + kHash + R"("}]})",
                  "a brace inside the string"},
        QuirkCase{"DroppedEscape",
                  R"({"AppName":"\u529e\u516c","Vison":"1","Files":[)" + kOk + "]}", "is dropped"},
        QuirkCase{"FilesShadowed",
                  R"({"files":[{"url":"u","path":"lost"}],"Vison":"1","Files":[)" + kOk + "]}",
                  "shadowed"},
        QuirkCase{"RuntimeInstallerAbsent", R"({"Vison":"1","Files":[)" + kOk + "]}",
                  "ndp48-web.exe is not in the list"},
        QuirkCase{"VersionNotNumbers", R"({"Vison":"v1.0.0.8","Files":[)" + kOk + "]}",
                  "not numbers separated by dots"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckManifestTest, EmptyListIsAnErrorAndLabelsFollowTheInstalledVersion) {
  const Report empty = CheckManifest(R"({"Vison":"1","Files":[]})", {});
  EXPECT_EQ(std::count_if(empty.errors.begin(), empty.errors.end(),
                          [](const std::string& e) {
                            return e.find("文件清单为空或解析失败") != std::string::npos;
                          }),
            1);
  struct Row {
    std::optional<std::string> installed;
    const char* label;
  } rows[] = {{std::nullopt, "立即安装"},
              {"1.0.0.5", "一键更新"},
              {"1.0.0.6", "覆盖安装"},
              {"2.0", "覆盖安装"}};
  for (const Row& r : rows) {
    CheckOptions options;
    options.installedVersion = r.installed;
    EXPECT_EQ(CheckManifest(R"({"Vison":"1.0.0.6"})", options).buttonLabel, r.label);
  }
  // host replaces "[host]" both in "VSTO" and in file urls. In the VSTO URL "[vision]" becomes the
  // "Vison" value, so "[host]v/[vision]/r.exe" resolves to host + "v/3/r.exe".
  CheckOptions host;
  host.host = "http://127.0.0.1:9/";
  const Report hosted = CheckManifest(
      R"({"Vison":"3","VSTO":"[host]v/[vision]/r.exe","Files":[{"url":"[host]a","path":"a"}]})",
      host);
  EXPECT_EQ(hosted.vstoUrl, "http://127.0.0.1:9/v/3/r.exe");
  EXPECT_EQ(hosted.entries.at(0).url, "http://127.0.0.1:9/a");
}

// A release manager's mistakes that end badly for users are errors; what is truly optional
// stays a warning. Each row changes one thing of a complete release.
TEST(CheckManifestTest, WhatTheInstallerWouldGetWrongIsAnError) {
  // The full set of files a release is expected to carry, one of them in a subdirectory; each row
  // leaves out at most one and may add one.
  const std::vector<std::string> complete = {"VERezazi2025.Word.vsto",
                                             "VERezazi2025.Excel.vsto",
                                             "VERezazi2025.PPT.vsto",
                                             "logo.ico",
                                             "Uninstall.exe",
                                             "ZEVoduru.exe",
                                             "ZEVoduruStart.pptx",
                                             "ndp48-web.exe",
                                             "MicrosoftEdgeWebview2Setup.exe",
                                             "bin/utils.dll"};
  // The rows establish several rules. A missing add-in, uninstaller or start document is an error
  // that names the file. The PowerPoint add-in listed under another name does not stand in for it.
  // An empty VSTO is an error unless the runtime file itself is listed. A missing runtime
  // installer is only a warning. A missing or past Expires is an error for signed releases and a
  // warning otherwise.
  struct Row {
    const char* name;
    std::string leftOut;  // a file not released
    std::string vsto;     // the "VSTO" URL
    std::string expires;  // "Expires"
    bool keyed;
    std::string extra;    // one more file
    const char* error;    // null: none
    const char* warning;  // null: none
  } rows[] = {
      {"Complete", "", "[host]r.exe", "2030-01-01", true, "", nullptr, nullptr},
      {"WordAddIn", "VERezazi2025.Word.vsto", "[host]r.exe", "2030-01-01", false, "",
       "VERezazi2025.Word.vsto is not in the list: Word's add-in", nullptr},
      {"PowerPointUnderAnotherName", "VERezazi2025.PPT.vsto", "[host]r.exe", "2030-01-01", false,
       "VERezazi2025.PowerPoint.vsto", "VERezazi2025.PPT.vsto is not in the list", nullptr},
      {"Uninstaller", "Uninstall.exe", "[host]r.exe", "2030-01-01", false, "",
       "Uninstall.exe is not in the list", nullptr},
      {"StartDocument", "ZEVoduruStart.pptx", "[host]r.exe", "2030-01-01", false, "",
       "ZEVoduruStart.pptx is not in the list", nullptr},
      {"NoVstoSource", "", "", "2030-01-01", false, "", "no VSTO runtime", nullptr},
      {"VstoRuntimeListed", "", "", "2030-01-01", false, "vstor_redist.exe", nullptr, nullptr},
      {"RuntimeInstallerOptional", "ndp48-web.exe", "[host]r.exe", "2030-01-01", false, "", nullptr,
       "ndp48-web.exe is not in the list"},
      {"SignedWithoutExpires", "", "[host]r.exe", "", true, "", "no \"Expires\"", nullptr},
      {"UnsignedWithoutExpires", "", "[host]r.exe", "", false, "", nullptr, "no \"Expires\""},
      {"SignedAndExpired", "", "[host]r.exe", "2020-01-01", true, "", "has passed", nullptr},
      {"UnsignedAndExpired", "", "[host]r.exe", "2020-01-01", false, "", nullptr, "has passed"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    MakeOptions options = Options();
    options.vsto = r.vsto;
    // A hash is given whenever a VSTO source is, so these rows never trip the unpinned-runtime
    // error checked after the loop.
    options.vstoHash = r.vsto.empty() ? "" : kHash;  // pinned, as a keyed build needs
    options.expires = r.expires;
    std::vector<ReleaseFile> files;
    for (const std::string& name : complete) {
      // An empty leftOut matches no name, so the Complete row keeps every file.
      if (name != r.leftOut) files.push_back({name, kHash});
    }
    if (!r.extra.empty()) files.push_back({r.extra, kHash});
    const MadeManifest made = MakeManifest(options, files);
    // Every row must be accepted by the writer; all the problems are for the checker to find.
    ASSERT_EQ(made.error, "");
    CheckOptions check;
    // A fixed today puts one Expires value ahead and the other behind, however the clock stands
    // when the tests run.
    check.today = core::Date{2026, 12, 13};
    check.signedRelease = r.keyed;
    const Report report = CheckManifest(made.text, check);
    const auto says = [](const std::vector<std::string>& list, const char* fragment) {
      return std::any_of(list.begin(), list.end(), [fragment](const std::string& s) {
        return s.find(fragment) != std::string::npos;
      });
    };
    if (r.error == nullptr) {
      // gtest evaluates the streamed message only on failure, so front() is called only when
      // errors is not empty.
      EXPECT_TRUE(report.errors.empty()) << report.errors.front();
    } else {
      // Exactly one error is expected, because each row changes a single thing.
      EXPECT_EQ(report.errors.size(), 1u);
      EXPECT_TRUE(says(report.errors, r.error));
    }
    if (r.warning == nullptr) {
      EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();  // no false "\u" one
    } else {
      EXPECT_TRUE(says(report.warnings, r.warning));
    }
  }
  // A keyed build downloads the VSTO runtime only as pinned bytes: "VSTO" alone is an error.
  MakeOptions unpinned = Options();
  unpinned.vsto = "[host]r.exe";
  unpinned.expires = "2030-01-01";
  std::vector<ReleaseFile> files;
  for (const std::string& name : complete) files.push_back({name, kHash});
  CheckOptions keyed;
  keyed.today = core::Date{2026, 12, 13};
  keyed.signedRelease = true;
  // With signedRelease set, a VSTO without a pinned hash is the only error in an otherwise
  // complete release.
  const Report report = CheckManifest(MakeManifest(unpinned, files).text, keyed);
  ASSERT_EQ(report.errors.size(), 1u);
  EXPECT_NE(report.errors[0].find("\"VSTO\" without \"VSTOHash\""), std::string::npos);
  keyed.signedRelease = false;
  // The same manifest checked as unsigned has no errors, so the missing hash matters only for
  // signed releases.
  EXPECT_TRUE(CheckManifest(MakeManifest(unpinned, files).text, keyed).errors.empty());
}

// Versions with a letter prefix, a suffix, an empty part or a trailing dot are refused outright by
// the writer, with the same phrase the checker only warns with in VersionNotNumbers.
TEST(MakeManifestTest, RefusesAVersionTheInstallerCannotCompare) {
  for (const char* version : {"v1.0.0.8", "1.0.0.8-beta", "1..2", "1.0."}) {
    MakeOptions options = Options();
    options.version = version;
    const MadeManifest made = MakeManifest(options, {{"a.txt", kHash}});
    EXPECT_NE(made.error.find("not numbers separated by dots"), std::string::npos) << version;
  }
}

}  // namespace
}  // namespace release
