#include "engine/install_worker.h"

#include <algorithm>

#include "core/texts.h"
#include "engine_fixture.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileExists;
using testing_support::ServedFile;
using testing_support::WriteFileBytes;

std::vector<ServedFile> Files(int count, const std::vector<int>& wrongHashes = {}) {
  std::vector<ServedFile> files;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.bin", i);
    ServedFile f{name, "content of " + std::string(name)};
    if (std::find(wrongHashes.begin(), wrongHashes.end(), i) != wrongHashes.end()) {
      f.hash = ServedFile::Wrong;
    }
    files.push_back(f);
  }
  return files;
}

// Download-phase outcomes through the real worker.
struct Scenario {
  const char* name;
  int files;
  std::vector<int> wrongHashes;  // downloads that fail verification
  bool completes;                // reaches "安装完成！"
  std::vector<std::string> captions;
  std::string warningText;  // the "警告" box's text, if any
};
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class DownloadPhaseTest : public EngineTest, public testing::WithParamInterface<Scenario> {};

TEST_P(DownloadPhaseTest, Outcome) {
  const Scenario& s = GetParam();
  const std::string previousDir = "C:\\previous\\";
  // An earlier installation's record must survive a failed run.
  sys::WriteUninstallEntry("0.9", "Tessaro", win::Utf8ToWide(previousDir));
  ServeProduct(Files(s.files, s.wrongHashes));
  RunWorker();

  EXPECT_EQ(Captions(), s.captions);
  if (!s.warningText.empty()) {
    ASSERT_FALSE(boxes_->boxes().empty());
    EXPECT_EQ(boxes_->boxes()[0].text, s.warningText);
    EXPECT_EQ(boxes_->boxes()[0].flags, static_cast<unsigned>(MB_ICONWARNING));
  }
  for (int bad : s.wrongHashes) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.bin", bad);
    EXPECT_FALSE(FileExists(InstallPath(name))) << "a corrupt download is deleted: " << name;
  }
  EXPECT_FALSE(installing.load());
  std::string version, location;
  sys::ReadInstalledCopy(version, location);
  if (s.completes) {
    EXPECT_EQ(Model().statusText, "安装完成！");
    EXPECT_EQ(version, "1.0.0.6");
    EXPECT_TRUE(Element(core::kEnterOfficeButtonId).visible);
    EXPECT_FALSE(Element(core::kInstallButtonId).visible);
  } else {
    EXPECT_EQ(Model().statusText, "多个文件下载失败，安装中止。");
    EXPECT_EQ(version, "0.9") << "the earlier record is untouched";
    EXPECT_EQ(location, previousDir);
    EXPECT_TRUE(Element(core::kInstallButtonId).visible);
    EXPECT_EQ(Element(core::kInstallButtonId).state, core::ElementState::Normal);
    EXPECT_TRUE(Element(core::kChangeDirButtonId).visible);
    EXPECT_FALSE(Element(core::kEnterOfficeButtonId).visible);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Worker, DownloadPhaseTest,
    testing::Values(
        Scenario{"AllGood", 3, {}, true, {"安装成功"}, ""},
        Scenario{"FiveWithTwoFailuresContinues",
                 5,
                 {1, 3},
                 true,
                 {"警告", "安装成功"},
                 "有 2 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。"},
        Scenario{"FiveWithThreeFailuresAborts", 5, {0, 2, 4}, false, {"下载错误"}, ""},
        Scenario{"TwelveWithFiveFailuresContinues",
                 12,
                 {0, 1, 2, 3, 4},
                 true,
                 {"警告", "安装成功"},
                 "有 5 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。"},
        Scenario{"TwelveWithSixFailuresAborts", 12, {0, 1, 2, 3, 4, 11}, false, {"下载错误"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, CurrentFilesAreSkippedAndOthersDownloaded) {
  std::vector<ServedFile> files = {{"current.bin", "same"},
                                   {"upper.bin", "upper case hash", ServedFile::Upper},
                                   {"nohash.bin", "no hash", ServedFile::None},
                                   {"stale.bin", "new content"},
                                   {"sub/dir/deep.txt", "nested"}};
  ServeProduct(files);
  WriteFileBytes(InstallPath("current.bin"), "same");
  WriteFileBytes(InstallPath("upper.bin"), "upper case hash");
  WriteFileBytes(InstallPath("nohash.bin"), "no hash");
  WriteFileBytes(InstallPath("stale.bin"), "old content");
  RunWorker();

  EXPECT_EQ(RequestsFor("/files/current.bin"), 0u);
  EXPECT_EQ(RequestsFor("/files/upper.bin"), 0u) << "an upper-case hash matches";
  EXPECT_EQ(RequestsFor("/files/nohash.bin"), 1u) << "no hash: downloaded on every run";
  EXPECT_EQ(RequestsFor("/files/stale.bin"), 1u);
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("stale.bin")), "new content");
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("sub/dir/deep.txt")), "nested");
  const auto progress = window_->progressHistory();
  // The bar starts at 0. Check phase 10,20,..,50; three downloads: 58, 66, 75 (integer steps), then
  // 75, 80, 85, 100.
  EXPECT_EQ(progress, (std::vector<int>{0, 10, 20, 30, 40, 50, 58, 66, 75, 80, 85, 100}));
}

TEST_F(EngineTest, EverythingCurrentDownloadsNothingAndProgressStaysAtFifty) {
  std::vector<ServedFile> files = Files(7);
  ServeProduct(files);
  for (const ServedFile& f : files) WriteFileBytes(InstallPath(f.path), f.content);
  RunWorker();
  std::size_t downloads = 0;
  for (const auto& r : testing_support::FileServer::Log())
    downloads += r.path.rfind("/files/", 0) == 0;
  EXPECT_EQ(downloads, 0u);
  const auto progress = window_->progressHistory();
  EXPECT_EQ(progress, (std::vector<int>{0, 7, 14, 21, 28, 35, 42, 50, 75, 80, 85, 100}));
  const auto statuses = window_->statusHistory();
  // Existing files at indexes 0 and 5 are announced.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "正在验证: f00.bin"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "正在验证: f05.bin"), statuses.end());
  EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "正在验证: f01.bin"), statuses.end());
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
}

TEST_F(EngineTest, TipsReplaceTheFileNameAfterEveryTwentiethSuccess) {
  ServeProduct(Files(45));
  lastTipIndex = -1;
  RunWorker();
  const auto statuses = window_->statusHistory();
  std::vector<std::size_t> tipsAt;  // position among the download statuses
  std::size_t downloadStatus = 0;
  std::string lastTip;
  for (const std::string& s : statuses) {
    const bool isTip = std::find(core::text::kInstallTips.begin(), core::text::kInstallTips.end(),
                                 s) != core::text::kInstallTips.end();
    if (isTip) {
      tipsAt.push_back(downloadStatus);
      EXPECT_NE(s, lastTip) << "a tip differs from the one before";
      lastTip = s;
    }
    if (isTip || s.rfind("正在下载: ", 0) == 0) ++downloadStatus;
  }
  EXPECT_EQ(tipsAt, (std::vector<std::size_t>{20, 40})) << "before the 21st and 41st download";
  const auto& statusesAfter = statuses;
  EXPECT_EQ(std::find(statusesAfter.begin(), statusesAfter.end(), "正在下载: f20.bin"),
            statusesAfter.end());
}

TEST_F(EngineTest, QuitDuringDownloadsStopsBeforeTheNextFileWithoutBoxes) {
  ServeProduct(Files(6));
  window_->OnPaint([] {
    if (Model().statusText == "正在下载: f02.bin") quitRequested.store(true);
  });
  RunWorker();
  EXPECT_EQ(RequestsFor("/files/f02.bin"), 1u);
  EXPECT_EQ(RequestsFor("/files/f03.bin"), 0u);
  EXPECT_TRUE(boxes_->boxes().empty());
  EXPECT_TRUE(installing.load()) << "the process is ending; installing stays set";
}

TEST_F(EngineTest, EmptyFileListEndsTheRunWithoutABox) {
  Model().manifestText = R"({"AppName":"Tessaro","Vison":"1","Files":[]})";
  RunWorker();
  EXPECT_EQ(Model().statusText, "文件清单为空或解析失败，请联系作者。");
  EXPECT_TRUE(boxes_->boxes().empty());
  EXPECT_FALSE(installing.load());
  EXPECT_TRUE(Element(core::kInstallButtonId).visible);
}

TEST_F(EngineTest, InstallDirectoryThatCannotBeCreated) {
  const std::wstring blocker = dir_ + L"blocker";
  WriteFileBytes(blocker, "a file where a directory should be");
  struct Row {
    const char* name;
    std::string dir;  // without its trailing backslash
  } rows[] = {{"UnderAFile", win::WideToUtf8(blocker) + "\\sub"},
              {"IsAFile", win::WideToUtf8(blocker)}};
  for (const Row& r : rows) {
    ServeProduct(Files(1));
    boxes_.reset();  // the recorder of each row starts empty
    boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
    Model().installDir = r.dir;
    RunWorker();
    EXPECT_EQ(Model().statusText, "无法创建安装目录，请检查权限。") << r.name;
    ASSERT_EQ(Captions(), std::vector<std::string>{"目录错误"}) << r.name;
    EXPECT_EQ(boxes_->boxes()[0].text,
              "无法创建安装目录：" + r.dir + "\\\n\n请选择其他目录或以管理员身份运行安装程序。")
        << r.name;
    EXPECT_EQ(Model().installDir.back(), '\\')
        << "the trailing backslash is added before anything else";
    EXPECT_FALSE(installing.load());
    EXPECT_EQ(testing_support::ReadFileBytes(blocker), "a file where a directory should be")
        << r.name;
  }
}

TEST_F(EngineTest, NoWindowAtStartEndsTheRunQuietly) {
  ServeProduct(Files(1));
  window_->Destroy();
  RunWorker();
  EXPECT_FALSE(installing.load());
  EXPECT_EQ(RequestsFor("/files/f00.bin"), 0u);
}

}  // namespace
}  // namespace engine
