// An update from version A to version B never leaves a mix that is neither: downloads wait in
// the staging folder and replace their targets only when the download phase completes.
#include <algorithm>

#include "engine/install_worker.h"
#include "engine_fixture.h"
#include "trace_capture.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileExists;
using testing_support::FileServer;
using testing_support::ReadFileBytes;
using testing_support::ServedFile;

// Version A of five files, and version B in which all five changed.
std::vector<ServedFile> Version(const std::string& version) {
  std::vector<ServedFile> files;
  for (const char* name : {"a.dll", "b.dll", "sub/c.vsto", "d.txt", "e.exe"}) {
    files.push_back({name, std::string(name) + " of version " + version + std::string(3000, '.')});
  }
  return files;
}

class StagedUpdateTest : public EngineTest {
 protected:
  // Installs version A, then serves version B with the given rules.
  void InstallAThenServeB(const std::vector<std::pair<std::string, std::string>>& rules) {
    ServeProduct(Version("A"));
    RunWorker();
    ASSERT_EQ(Captions(), std::vector<std::string>{"安装成功"});
    manifestA_ = ManifestCopy();
    ASSERT_NE(manifestA_, "");
    boxes_.reset();
    boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
    FileServer::Reset();
    ServeProduct(Version("B"));
    for (const auto& [path, rule] : rules) FileServer::SetRule("files/" + path, rule);
  }
  // The version ("A", "B", or "" when missing or neither) each file holds, in order.
  std::vector<std::string> Versions() const {
    std::vector<std::string> held;
    const std::vector<ServedFile> a = Version("A"), b = Version("B");
    for (std::size_t i = 0; i < a.size(); ++i) {
      const std::string bytes = ReadFileBytes(InstallPath(a[i].path));
      held.push_back(bytes == a[i].content ? "A" : bytes == b[i].content ? "B" : "");
    }
    return held;
  }
  bool StagingFolderExists() const { return FileExists(dir_ + L".tessaro-staging"); }
  // The manifest the installer keeps beside the installation for the uninstaller.
  std::string ManifestCopy() const { return ReadFileBytes(dir_ + L".tessaro-installed.json"); }
  std::string manifestA_;
};

TEST_F(StagedUpdateTest, AnAbortedUpdateLeavesVersionAWhole) {
  // One transfer breaks off half-way, two answer 404: five downloads tolerate two failures.
  InstallAThenServeB({{"b.dll", R"({"truncate":1500})"},
                      {"d.txt", R"({"status":404})"},
                      {"e.exe", R"({"status":404})"}});
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"下载错误"});
  EXPECT_EQ(Versions(), std::vector<std::string>(5, "A"));
  EXPECT_FALSE(StagingFolderExists());
  EXPECT_EQ(ManifestCopy(), manifestA_) << "the installation still follows A's list";
}

TEST_F(StagedUpdateTest, AnUpdateThatContinuesKeepsTheEarlierVersionOfWhatFailed) {
  InstallAThenServeB({{"b.dll", R"({"truncate":1500})"}, {"e.exe", R"({"status":404})"}});
  RunWorker();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"警告", "安装成功"}));
  EXPECT_EQ(boxes_->boxes()[0].text,
            "有 2 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。");
  EXPECT_EQ(Versions(), (std::vector<std::string>{"B", "A", "B", "B", "A"}));
  EXPECT_FALSE(StagingFolderExists());
  EXPECT_EQ(ManifestCopy(), state_.model.offer.text) << "B's list, whole";
  EXPECT_NE(ManifestCopy(), manifestA_);
}

TEST_F(StagedUpdateTest, ClosingTheWindowMidUpdateLeavesVersionA) {
  InstallAThenServeB({});
  screen_.OnStatus([this](const std::string& text) {
    if (text.rfind("正在下载: ", 0) == 0) state_.quitRequested.store(true);
  });
  RunWorker();
  EXPECT_TRUE(boxes_->boxes().empty());
  EXPECT_EQ(Versions(), std::vector<std::string>(5, "A"));
}

// A target in use (open without delete sharing) cannot be replaced: it keeps version A and
// counts as a failed file; the others are updated.
TEST_F(StagedUpdateTest, ATargetThatCannotBeReplacedCountsAsFailed) {
  InstallAThenServeB({});
  HANDLE inUse = CreateFileW(InstallPath("a.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
  RunWorker();
  CloseHandle(inUse);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"警告", "安装成功"}));
  EXPECT_EQ(boxes_->boxes()[0].text,
            "有 1 个文件下载失败，但安装将继续。\n\n如果程序运行异常，请重新安装。");
  const auto history = screen_.statuses();
  EXPECT_NE(std::find(history.begin(), history.end(), "下载失败: a.dll"), history.end());
  EXPECT_EQ(Versions(), (std::vector<std::string>{"A", "B", "B", "B", "B"}));
  EXPECT_FALSE(StagingFolderExists());
}

// A target in use counts before anything moves: with two failed downloads it is the third of
// five, past what five downloads tolerate, so the run aborts and version A stays whole.
TEST_F(StagedUpdateTest, ATargetInUseCountsTowardsTheAbortThreshold) {
  InstallAThenServeB({{"d.txt", R"({"status":404})"}, {"e.exe", R"({"status":404})"}});
  HANDLE inUse = CreateFileW(InstallPath("a.dll").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(inUse, INVALID_HANDLE_VALUE);
  RunWorker();
  CloseHandle(inUse);
  EXPECT_EQ(Captions(), std::vector<std::string>{"下载错误"});
  EXPECT_EQ(Versions(), std::vector<std::string>(5, "A"));
  EXPECT_FALSE(StagingFolderExists());
  EXPECT_EQ(ManifestCopy(), manifestA_);
}

// The uninstaller goes by the manifest copy: when it cannot be written the install goes on, and
// support can see why.
TEST_F(StagedUpdateTest, AManifestCopyThatCannotBeWrittenIsTraced) {
  testing_support::TraceCapture capture;
  ServeProduct(Version("A"));
  ASSERT_TRUE(CreateDirectoryW((dir_ + L".tessaro-installed.json").c_str(), nullptr));
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  EXPECT_TRUE(testing_support::Traced("SaveInstalledManifest " + win::WideToUtf8(dir_) +
                                      ".tessaro-installed.json"))
      << testing_support::AllTraceLines();
  RemoveDirectoryW((dir_ + L".tessaro-installed.json").c_str());
}

// What an interrupted run left in the staging folder is removed before the check phase and
// never counts as installed: the file is downloaded again.
TEST_F(StagedUpdateTest, ALeftoverStagingFolderIsNeverTakenForInstalledFiles) {
  const std::vector<ServedFile> a = Version("A");
  ServeProduct(a);
  CreateDirectoryW((dir_ + L".tessaro-staging").c_str(), nullptr);
  testing_support::WriteFileBytes(dir_ + L".tessaro-staging\\a.dll", a[0].content);
  testing_support::WriteFileBytes(dir_ + L".tessaro-staging\\stray.bin", "left behind");
  screen_.OnStatus([this](const std::string& text) {
    if (text == "正在检查文件完整性...") {
      EXPECT_FALSE(FileExists(dir_ + L".tessaro-staging\\a.dll") ||
                   FileExists(dir_ + L".tessaro-staging\\stray.bin"))
          << "removed before the check phase";
    }
  });
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  EXPECT_EQ(RequestsFor("/files/a.dll"), 1u);
  EXPECT_EQ(Versions(), std::vector<std::string>(5, "A"));
  EXPECT_FALSE(StagingFolderExists());
}

}  // namespace
}  // namespace engine
