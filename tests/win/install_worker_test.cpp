/*
 * Drives the install worker end to end against a local file server through the EngineTest fixture.
 * Each test serves a product file list, prepares files or state, calls RunWorker, then reads back
 * the recorded boxes' captions and texts, status lines, progress values, server request counts and
 * the installed-copy record. The parameterised suite finds where failed verifications turn a
 * warning into an abort. The other tests cover stalled transfers, skipping current files, tips,
 * quitting, duplicate paths, an empty list and an install directory that cannot be created.
 */
#include "engine/install_worker.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/texts.h"
#include "engine/download_phase.h"
#include "engine_fixture.h"
#include "net/http.h"
#include "system/protected_data.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileExists;
using testing_support::FileServer;
using testing_support::ServedFile;
using testing_support::WriteFileBytes;

// Builds count files named f00.bin, f01.bin, … whose content is "content of " plus the name; each
// index listed in wrongHashes is served with ServedFile::Wrong, so that download fails
// verification. For example, Files(3, {1}) gives f00.bin, a bad f01.bin and f02.bin.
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
  // Expected captions of the recorded boxes, in the order they were shown.
  std::vector<std::string> captions;
  std::string warningText;  // the "警告" box's text, if any
};
// Lets gtest print a Scenario by its name in failure messages.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class DownloadPhaseTest : public EngineTest, public testing::WithParamInterface<Scenario> {};

TEST_P(DownloadPhaseTest, Outcome) {
  const Scenario& s = GetParam();
  const std::string previousDir = "C:\\previous\\";
  // An earlier installation's record must survive a failed run.
  SetInstalled("0.9", previousDir);
  ServeProduct(Files(s.files, s.wrongHashes));
  RunWorker();

  EXPECT_EQ(Captions(), s.captions);
  if (!s.warningText.empty()) {
    ASSERT_FALSE(boxes_->boxes().empty());
    EXPECT_EQ(boxes_->boxes()[0].text, s.warningText);
    EXPECT_EQ(boxes_->boxes()[0].flags, static_cast<unsigned>(MB_ICONWARNING));
  }
  // Rebuilds each bad file's name with the same format as Files, so the check looks at the path
  // the corrupt download would have taken.
  for (int bad : s.wrongHashes) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.bin", bad);
    EXPECT_FALSE(FileExists(InstallPath(name))) << "a corrupt download is deleted: " << name;
  }
  EXPECT_FALSE(state_.Installing());
  // An empty InstalledCopy stands in when no record exists, so the comparisons below fail instead
  // of reading an empty optional.
  const auto [version, location] = sys::ReadInstalledCopy().value_or(sys::InstalledCopy{});
  if (s.completes) {
    EXPECT_EQ(screen_.status(), "安装完成！");
    EXPECT_EQ(version, "1.0.0.6");
    EXPECT_TRUE(screen_.finishedControlsShown()) << "进入Office in place of the install button";
  } else {
    EXPECT_EQ(screen_.status(), "多个文件下载失败，安装中止。");
    EXPECT_EQ(version, "0.9") << "the earlier record is untouched";
    EXPECT_EQ(location, previousDir);
    EXPECT_EQ(screen_.idleControlsShown(), 1) << "the install buttons back, enabled";
    EXPECT_TRUE(screen_.installEnabled());
    EXPECT_FALSE(screen_.finishedControlsShown());
  }
}

// Traced cases: 2 failures out of 5 continue but 3 out of 5 abort; 5 out of 12 continue but 6 out
// of 12 abort. The last argument names each instance after Scenario::name.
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

// At the abort the failures, the one that decided it and the abort text are on the status line
// at once, and its box with them: a transfer that stalls does not hold them back until its
// receive time-out. The install button comes back only once that transfer has ended.
TEST_F(EngineTest, AnAbortIsShownBeforeAStalledTransferEnds) {
  // The 6 s download time-out bounds how long the stalled transfer can run; the earlier timing is
  // kept and restored after the run so later tests see it unchanged.
  const net::TransferTiming previous = net::SetTransferTiming({.memoryTimeoutMs = 20000,
                                                               .downloadTimeoutMs = 6000,
                                                               .progressWindowMs = 30000,
                                                               .pauseMs = 100});
  ServeProduct({{"a.bin", "a"}, {"b.bin", "b"}, {"c.bin", "c"}, {"stalled.bin", "stalled"}});
  // Three 404s out of four files decide the abort, while stalled.bin keeps its transfer open until
  // the download time-out.
  for (const char* missing : {"files/a.bin", "files/b.bin", "files/c.bin"}) {
    FileServer::SetRule(missing, R"({"status":404})");
  }
  FileServer::SetRule("files/stalled.bin", R"({"stall":0})");
  const ULONGLONG start = GetTickCount64();
  std::atomic<ULONGLONG> boxAt{0};
  std::atomic<bool> done{false};
  // Polls every 20 ms and stores when the first box appeared, counted from start; it stops at that
  // box, or once done is set after RunWorker returns.
  std::thread watcher([&] {
    while (!done.load() && boxAt.load() == 0) {
      if (!boxes_->boxes().empty()) boxAt.store(GetTickCount64() - start);
      Sleep(20);
    }
  });
  RunWorker();
  const ULONGLONG total = GetTickCount64() - start;
  done.store(true);
  watcher.join();
  net::SetTransferTiming(previous);

  EXPECT_EQ(Captions(), std::vector<std::string>{"下载错误"});
  ASSERT_GT(boxAt.load(), 0u);
  EXPECT_GE(total, 6000u) << "the stalled transfer ended only at its time-out";
  // The box must come at least 3 s before the run ended, so it did not wait for the stalled
  // transfer.
  EXPECT_LT(boxAt.load() + 3000, total) << "the box came long before that";
  const std::vector<std::string> statuses = screen_.statuses();
  ASSERT_GE(statuses.size(), 4u);
  EXPECT_EQ(statuses.back(), "多个文件下载失败，安装中止。");
  std::vector<std::string> failures;
  for (const std::string& text : statuses) {
    if (text.rfind("下载失败: ", 0) == 0) failures.push_back(text);
  }
  // Transfers in flight together can fail in any order, so the names are sorted before comparing.
  std::sort(failures.begin(), failures.end());
  EXPECT_EQ(failures,
            (std::vector<std::string>{"下载失败: a.bin", "下载失败: b.bin", "下载失败: c.bin"}))
      << "each failure shown, the deciding one too";
  EXPECT_EQ(statuses[statuses.size() - 2].rfind("下载失败: ", 0), 0u)
      << "the deciding failure just before the abort text";
  EXPECT_EQ(screen_.idleControlsShown(), 1);
}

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

  // Zero requests means the file on disk matched its listed hash and was skipped.
  EXPECT_EQ(RequestsFor("/files/current.bin"), 0u);
  EXPECT_EQ(RequestsFor("/files/upper.bin"), 0u) << "an upper-case hash matches";
  EXPECT_EQ(RequestsFor("/files/nohash.bin"), 1u) << "no hash: downloaded on every run";
  EXPECT_EQ(RequestsFor("/files/stale.bin"), 1u);
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("stale.bin")), "new content");
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("sub/dir/deep.txt")), "nested");
  // Check phase 10,20,..,50; the three downloads, in flight together, move the bar forward to
  // 75; then 80, 85, 100.
  std::vector<int> progress = screen_.progress();
  // The first five values belong to the check phase; the last three are the fixed 80, 85 and 100.
  const auto firstDownload = progress.begin() + 5;
  ASSERT_GE(progress.size(), 9u);
  EXPECT_EQ(std::vector<int>(progress.begin(), firstDownload),
            (std::vector<int>{10, 20, 30, 40, 50}));
  // Everything between the check phase and the last three values is download progress.
  const std::vector<int> downloads(firstDownload, progress.end() - 3);
  EXPECT_TRUE(std::is_sorted(downloads.begin(), downloads.end()) &&
              std::adjacent_find(downloads.begin(), downloads.end()) == downloads.end())
      << "the bar never goes back";
  EXPECT_GT(downloads.front(), 50);
  EXPECT_EQ(downloads.back(), 75);
  EXPECT_EQ(std::vector<int>(progress.end() - 3, progress.end()), (std::vector<int>{80, 85, 100}));
}

// With seven files the check phase reports i*50/7 rounded down: 7, 14, … 42, then 50. Nothing is
// downloaded, so the bar jumps straight to 75.
TEST_F(EngineTest, EverythingCurrentDownloadsNothingAndProgressStaysAtFifty) {
  std::vector<ServedFile> files = Files(7);
  ServeProduct(files);
  for (const ServedFile& f : files) WriteFileBytes(InstallPath(f.path), f.content);
  RunWorker();
  std::size_t downloads = 0;
  // Only requests under /files/ count, so fetching the file list itself does not.
  for (const auto& r : testing_support::FileServer::Log())
    downloads += r.path.rfind("/files/", 0) == 0;
  EXPECT_EQ(downloads, 0u);
  const auto progress = screen_.progress();
  EXPECT_EQ(progress, (std::vector<int>{7, 14, 21, 28, 35, 42, 50, 75, 80, 85, 100}));
  const auto statuses = screen_.statuses();
  // Existing files at indexes 0 and 5 are announced.
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "正在验证: f00.bin"), statuses.end());
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "正在验证: f05.bin"), statuses.end());
  EXPECT_EQ(std::find(statuses.begin(), statuses.end(), "正在验证: f01.bin"), statuses.end());
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
}

// With files in flight together, a tip takes the status line when the successes reach 20 and
// 40, each one different from the tip before it.
TEST_F(EngineTest, TipsReplaceTheFileNameAfterEveryTwentiethSuccess) {
  ServeProduct(Files(45));
  // Starts from -1, before any tip. After the run it holds the index of the last tip shown, which
  // the final check compares against.
  state_.lastTipIndex = -1;
  RunWorker();
  ASSERT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  std::vector<std::string> tips;
  for (const std::string& s : screen_.statuses()) {
    if (std::find(core::text::kInstallTips.begin(), core::text::kInstallTips.end(), s) !=
        core::text::kInstallTips.end()) {
      tips.push_back(s);
    }
  }
  ASSERT_EQ(tips.size(), 2u) << "after the 20th and the 40th success";
  EXPECT_NE(tips[0], tips[1]) << "a tip differs from the one before";
  EXPECT_EQ(tips[1], core::text::kInstallTips[static_cast<std::size_t>(state_.lastTipIndex)]);
}

// A quit seen while files are in flight: they break off, none starts after, nothing lands and
// no box shows.
TEST_F(EngineTest, QuitDuringDownloadsStopsEveryTransferWithoutBoxes) {
  std::vector<ServedFile> files = Files(30);
  // At the 4096 bytes/s rate set below, each 8192-byte file takes about two seconds, which leaves
  // the quit time to arrive mid-transfer.
  for (ServedFile& f : files) f.content.resize(8192, 'x');  // a second between its two halves
  ServeProduct(files);
  for (const ServedFile& f : files) FileServer::SetRule("files/" + f.path, R"({"rate":4096})");
  // The quit is raised at the first "正在下载: " status, so it lands while the first batch of
  // transfers is running.
  screen_.OnStatus([this](const std::string& text) {
    if (text.rfind("正在下载: ", 0) == 0) state_.quitRequested.store(true);
  });
  RunWorker();
  std::size_t requested = 0;
  for (const ServedFile& f : files) {
    requested += RequestsFor("/files/" + f.path);
    EXPECT_FALSE(FileExists(InstallPath(f.path))) << f.path;
  }
  EXPECT_LE(requested, 2 * kParallelDownloads) << "no file starts after the quit";
  // The staging folder next to the install directory must not be left behind either.
  EXPECT_FALSE(FileExists(dir_ + L".tessaro-staging"));
  EXPECT_TRUE(boxes_->boxes().empty());
  EXPECT_TRUE(state_.Installing()) << "the process is ending; installing stays set";
}

// A path listed twice is checked and downloaded once, by its later entry; Windows names ignore
// case.
TEST_F(EngineTest, APathListedTwiceIsDownloadedOnceByItsLaterEntry) {
  // Dup.bin and dup.bin differ only in case and so name one path; the later entry of each pair is
  // the one fetched.
  ServeProduct({{"same.bin", "earlier"},
                {"Dup.bin", "earlier, other case"},
                {"other.bin", "other"},
                {"same.bin", "later"},
                {"dup.bin", "later, other case"}});
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  EXPECT_EQ(RequestsFor("/files/same.bin"), 1u);
  EXPECT_EQ(RequestsFor("/files/Dup.bin"), 0u);
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("same.bin")), "later");
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("dup.bin")), "later, other case");
}

TEST_F(EngineTest, EmptyFileListEndsTheRunWithoutABox) {
  // An offer whose Files array is empty.
  Offer(R"({"AppName":"Tessaro","Vison":"1","Files":[]})");
  RunWorker();
  EXPECT_EQ(screen_.status(), "文件清单为空或解析失败，请联系作者。");
  EXPECT_TRUE(boxes_->boxes().empty());
  EXPECT_FALSE(state_.Installing());
  EXPECT_EQ(screen_.idleControlsShown(), 1) << "the install button back";
}

TEST_F(EngineTest, InstallDirectoryThatCannotBeCreated) {
  // A plain file at this path makes both the directory itself and any directory beneath it
  // impossible to create.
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
    // Set without its trailing backslash; the worker adds it, which the box text and the check
    // below both rely on.
    state_.model.installDir = r.dir;
    RunWorker();
    EXPECT_EQ(screen_.status(), "无法创建安装目录，请检查权限。") << r.name;
    ASSERT_EQ(Captions(), std::vector<std::string>{"目录错误"}) << r.name;
    EXPECT_EQ(boxes_->boxes()[0].text,
              "无法创建安装目录：" + r.dir + "\\\n\n请选择其他目录或以管理员身份运行安装程序。")
        << r.name;
    EXPECT_EQ(state_.model.installDir.back(), '\\')
        << "the trailing backslash is added before anything else";
    EXPECT_FALSE(state_.Installing());
    // The blocking file is left as it was.
    EXPECT_EQ(testing_support::ReadFileBytes(blocker), "a file where a directory should be")
        << r.name;
  }
}

TEST_F(EngineTest, AWindowClosedAtStartEndsTheRunQuietly) {
  ServeProduct(Files(1));
  // Set before the run starts, so the worker must end without requesting any file.
  state_.quitRequested.store(true);  // as the window's WM_DESTROY leaves it
  RunWorker();
  EXPECT_FALSE(state_.Installing());
  EXPECT_EQ(RequestsFor("/files/f00.bin"), 0u);
}

}  // namespace
}  // namespace engine
