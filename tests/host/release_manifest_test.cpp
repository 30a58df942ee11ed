#include "tools/release/release_manifest.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace release {
namespace {

const std::string kHash(64, 'a');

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
  const std::string base(core::FileServerBaseUrl());
  EXPECT_EQ(entries[0].path, "a.txt");  // sorted: deterministic order
  EXPECT_EQ(entries[1].path, "b\\二.dll");
  EXPECT_EQ(entries[1].url, base + "2.4.1/b/二.dll");
  EXPECT_EQ(entries[1].hash, std::string(64, 'b'));
  EXPECT_EQ(entries[2].path, "x64\\lib\\c.dll");
  const Report report = CheckManifest(made.text, {});
  EXPECT_TRUE(report.errors.empty());
  for (const std::string& w : report.warnings) {
    EXPECT_NE(w.find("is not in the list"), std::string::npos) << w;  // only absent product files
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
    EXPECT_EQ(made.text, "") << r.name;
    EXPECT_NE(made.error.find(r.mentions), std::string::npos) << r.name << ": " << made.error;
  }
}

struct QuirkCase {
  const char* name;
  std::string manifest;
  const char* warning;  // a fragment the report must contain
};
void PrintTo(const QuirkCase& c, std::ostream* os) { *os << c.name; }

class CheckQuirksTest : public testing::TestWithParam<QuirkCase> {};

TEST_P(CheckQuirksTest, Warns) {
  const Report report = CheckManifest(GetParam().manifest, {});
  const bool found = std::any_of(
      report.warnings.begin(), report.warnings.end(),
      [](const std::string& w) { return w.find(GetParam().warning) != std::string::npos; });
  EXPECT_TRUE(found) << GetParam().name;
  EXPECT_TRUE(report.errors.empty() || GetParam().manifest.find("\"url\"") == std::string::npos);
}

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
        QuirkCase{"StartDocumentAbsent", R"({"Vison":"1","Files":[)" + kOk + "]}",
                  "ZEVoduruStart.pptx is not in the list"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckManifestTest, EmptyListIsAnErrorAndLabelsFollowTheInstalledVersion) {
  const Report empty = CheckManifest(R"({"Vison":"1","Files":[]})", {});
  ASSERT_EQ(empty.errors.size(), 1u);
  EXPECT_NE(empty.errors[0].find("文件清单为空或解析失败"), std::string::npos);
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
  CheckOptions host;
  host.host = "http://127.0.0.1:9/";
  const Report hosted = CheckManifest(
      R"({"Vison":"3","VSTO":"[host]v/[vision]/r.exe","Files":[{"url":"[host]a","path":"a"}]})",
      host);
  EXPECT_EQ(hosted.vstoUrl, "http://127.0.0.1:9/v/3/r.exe");
  EXPECT_EQ(hosted.entries.at(0).url, "http://127.0.0.1:9/a");
}

}  // namespace
}  // namespace release
