// A server or network that stalls, cuts short, replays or loops: the start-up fetch answers
// within its budget with the box a user can act on, and an install lands whole or not at all.
// The waits are shortened through the transfer and budget seams, never slept out.
#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "engine/install_worker.h"
#include "engine/manifest_trust.h"
#include "engine/startup_fetch.h"
#include "engine_fixture.h"
#include "net/http.h"
#include "system/protected_data.h"
#include "system/uninstall_entry.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileServer;
using testing_support::ServedFile;

constexpr unsigned long kBudgetMs = 8000;

class HostileServerTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    timing_ = net::SetTransferTiming({.memoryTimeoutMs = 2000,
                                      .downloadTimeoutMs = 2000,
                                      .progressWindowMs = 1500,
                                      .pauseMs = 1000});
    budget_ = SetStartupFetchBudget(kBudgetMs);
  }
  void TearDown() override {
    net::SetTransferTiming(timing_);
    SetStartupFetchBudget(budget_);
    EngineTest::TearDown();
  }
  // Runs the start-up fetch; returns how long it took in seconds.
  double Fetch() {
    const auto start = std::chrono::steady_clock::now();
    StartupFetch(&state_);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The query values of the requests for path ("/install.json"), in order.
  std::vector<std::string> QueriesOf(const std::string& path) const {
    std::vector<std::string> queries;
    for (const auto& r : FileServer::Log()) {
      if (r.path.rfind(path + "?", 0) == 0) queries.push_back(r.path.substr(path.size() + 1));
    }
    return queries;
  }

  net::TransferTiming timing_;
  unsigned long budget_ = 0;
};

constexpr char kManifest[] =
    R"({"AppName":"Tessaro","Vison":"1.0.0.6","Files":[{"url":"[host]a.dll","path":"a.dll"}],)"
    R"("AppDes":")"
    "................................................................................"
    "................................................................................"
    R"("})";

// Each way the network can fail the manifest ends in the network box, in bounded time, with
// nothing of the body used.
TEST_F(HostileServerTest, AManifestThatDoesNotArriveWholeIsANetworkError) {
  struct Row {
    const char* name;
    std::string rule;  // for /install.json
  } rows[] = {
      {"StallAfterHeaders", R"({"stall":0})"},
      {"StallMidBody", R"({"stall":40})"},
      {"TrickleAByteAtATime", R"({"trickle":0.4})"},
      {"NoLengthClosedHalfWay", R"({"nolength":true})"},
      {"ChunkedWithoutItsEnd", R"({"chunked":"cut"})"},
      {"CaptivePortalPage", R"({"body":"<html><body>请先登录 Wi-Fi</body></html>"})"},
      {"RedirectLoop", R"({"redirect":"/install.json"})"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FileServer::Reset();
    boxes_.reset();  // one recorder at a time
    boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
    state_.phase.store(Phase::Fetching);
    FileServer::Put("install.json", kManifest);
    FileServer::SetRule("install.json", r.rule);
    const double seconds = Fetch();
    EXPECT_LT(seconds, kBudgetMs / 1000.0 + 3.0) << "within the budget";
    EXPECT_EQ(Captions(), std::vector<std::string>{"网络错误"});
    EXPECT_EQ(state_.phase.load(), Phase::Unreachable);
    EXPECT_NE(state_.phase.load(), Phase::Ready);
    EXPECT_FALSE(screen_.installEnabled());
    EXPECT_EQ(state_.model.productName, L"Tessaro") << "nothing of the body is used";
  }
}

// install.json and its signature go out as a pair: one query value, no cached copies, and a
// signature that does not match is fetched again once, with its manifest (a release being
// uploaded), before the security box. An oversized signature file is none.
TEST_F(HostileServerTest, TheManifestAndItsSignatureAreFetchedAsAPair) {
  const std::string wrongSignature =
      "tessaro-manifest-signature 1\nrsa-3072-pkcs1-sha256\n" + std::string(512, 'A') + "\n";
  struct Row {
    const char* name;
    std::string signature;  // served as install.json.sig; empty: not served
    std::size_t rounds;
  } rows[] = {{"WrongSignatureFetchedTwice", wrongSignature, 2},
              {"NoSignature", "", 1},
              {"SignatureOver4KiB", std::string(5000, 'A'), 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FileServer::Reset();
    boxes_.reset();  // one recorder at a time
    boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
    state_.phase.store(Phase::Fetching);
    // A key that no signature matches: every signature is the wrong one.
    OverrideManifestKeyForTests("-----BEGIN PUBLIC KEY-----\nnone\n-----END PUBLIC KEY-----\n");
    FileServer::Put("install.json", kManifest);
    if (!r.signature.empty()) FileServer::Put("install.json.sig", r.signature);
    Fetch();
    EXPECT_EQ(Captions(), std::vector<std::string>{"安全警告"});
    EXPECT_EQ(state_.phase.load(), Phase::Rejected);
    EXPECT_NE(state_.phase.load(), Phase::Ready);
    const std::vector<std::string> manifests = QueriesOf("/install.json");
    const std::vector<std::string> signatures = QueriesOf("/install.json.sig");
    EXPECT_EQ(manifests.size(), r.rounds);
    EXPECT_EQ(std::set<std::string>(signatures.begin(), signatures.end()),
              std::set<std::string>(manifests.begin(), manifests.end()))
        << "each signature asked for with its manifest's query";
    const std::string caching = FileServer::Control("GET", "/__control/caching");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = caching.find("\tno-cache\tno-cache\n", at)) != std::string::npos;
         ++at) {
      ++lines;
    }
    EXPECT_EQ(lines, FileServer::Log().size()) << caching;
  }
}

// A keyed build installs a signed release whole or not at all: one file that does not verify
// (other bytes on the server) aborts the run and the earlier installation stays as it was.
TEST_F(HostileServerTest, AKeyedUpdateLandsWholeOrNotAtAll) {
  const std::vector<ServedFile> a = {{"a.dll", "a of A"}, {"b.dll", "b of A"}, {"c.dll", "c of A"}};
  // A signed manifest says every size (an entry without one is not installed).
  const std::vector<ServedFile> b = {{"a.dll", "a of B", ServedFile::Right, 6},
                                     {"b.dll", "b of B", ServedFile::Right, 6},
                                     {"c.dll", "c of B", ServedFile::Right, 6}};
  ServeProduct(a);
  RunWorker();
  ASSERT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  const std::optional<sys::InstalledCopy> before = sys::ReadInstalledCopy();
  ASSERT_TRUE(before);

  boxes_.reset();
  boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
  FileServer::Reset();
  std::string manifestB = ServeProduct(b);
  manifestB.replace(manifestB.find("1.0.0.6"), 7, "1.0.0.7");
  Offer(manifestB);
  FileServer::SetRule("files/b.dll", R"({"body":"b of somebody else"})");
  OverrideManifestKeyForTests("any key: the worker trusts what the start-up fetch verified");
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"下载错误"});
  for (const ServedFile& f : a) {
    EXPECT_EQ(testing_support::ReadFileBytes(InstallPath(f.path)), f.content) << f.path;
  }
  const std::optional<sys::InstalledCopy> after = sys::ReadInstalledCopy();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->version, before->version);
}

// A file entry's "size" bounds its download: a body past it fails that file.
TEST_F(HostileServerTest, AFilePastItsListedSizeFails) {
  ServeProduct({{"small.bin", std::string(100, 's'), ServedFile::None, 100},
                {"grown.bin", std::string(5000, 'g'), ServedFile::None, 4000}});
  RunWorker();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"警告", "安装成功"}));
  EXPECT_TRUE(testing_support::FileExists(InstallPath("small.bin")));
  EXPECT_FALSE(testing_support::FileExists(InstallPath("grown.bin")));
  const auto history = screen_.statuses();
  EXPECT_NE(std::find(history.begin(), history.end(), "下载失败: grown.bin"), history.end());
}

// Sizes that the disk cannot hold end the run before anything is downloaded, with the box that
// says how much is needed, instead of a half-filled disk.
TEST_F(HostileServerTest, TooLittleDiskSpaceIsToldBeforeAnyDownload) {
  ServeProduct({{"small.bin", "s"}, {"huge.bin", "h", ServedFile::Right, 1ull << 50}});
  RunWorker();
  ASSERT_EQ(Captions(), std::vector<std::string>{"磁盘空间不足"});
  EXPECT_EQ(boxes_->boxes()[0].text.rfind("安装需要约 1073741825 MB", 0), 0u)
      << boxes_->boxes()[0].text;
  EXPECT_EQ(state_.runEnd.load(), core::RunEnd::DiskFull);
  for (const auto& request : FileServer::Log()) {
    EXPECT_EQ(request.path.rfind("/files/", 0), std::string::npos) << request.path;
  }
  EXPECT_FALSE(testing_support::FileExists(InstallPath("small.bin")));
  EXPECT_FALSE(testing_support::FileExists(dir_ + L".tessaro-staging")) << "no staging left";
}

// One large file moves the bar within its share by bytes received; the file boundaries keep
// their values.
TEST_F(HostileServerTest, ALargeFileMovesTheBarByBytes) {
  ServeProduct({{"big.bin", std::string(3 << 20, 'b')}});
  FileServer::SetRule("files/big.bin", R"({"rate":3000000})");
  RunWorker();
  ASSERT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  const std::vector<int> progress = screen_.progress();
  std::vector<int> within;
  for (int p : progress) {
    if (p > 50 && p < 75) within.push_back(p);
  }
  EXPECT_GE(within.size(), 3u) << "the bar moves while the one file arrives";
  EXPECT_TRUE(std::is_sorted(within.begin(), within.end()));
  EXPECT_NE(std::find(progress.begin(), progress.end(), 75), progress.end());
}

}  // namespace
}  // namespace engine
