#include <windows.h>

#include "net/http.h"

#include <gtest/gtest.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "net/sha256.h"
#include "test_support.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace net {
namespace {

using testing_support::FileExists;
using testing_support::FileServer;
using testing_support::MakeTempDir;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

double SecondsOf(const std::function<void()>& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Payload(std::size_t size) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>('a' + (i * 7) % 26);
  return data;
}

class HttpTest : public testing::Test {
 protected:
  // Short waits, so that a stalled server costs seconds here; the pause stays as it is.
  void SetUp() override {
    FileServer::Reset();
    dir_ = MakeTempDir(L"http");
    previous_ = SetTransferTiming({.memoryTimeoutMs = 2000,
                                   .downloadTimeoutMs = 2000,
                                   .progressWindowMs = 1500,
                                   .pauseMs = 1000});
  }
  void TearDown() override { SetTransferTiming(previous_); }
  TransferTiming previous_;
  std::size_t RequestsFor(const std::string& path) {
    std::size_t n = 0;
    for (const auto& r : FileServer::Log()) n += (r.path == path);
    return n;
  }
  std::wstring dir_;
};

// One row per server behaviour; each is run through both operations.
struct Scenario {
  const char* name;
  std::string rule;  // JSON rule for /file.bin, empty for none
  std::size_t size;  // bytes served
  bool memoryOk;
  bool downloadOk;
  std::size_t requests;  // requests the download makes (the memory fetch: memoryRequests)
  std::size_t memoryRequests;
  double downloadMinSeconds;  // pauses between failed attempts
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class HttpScenarioTest : public HttpTest, public testing::WithParamInterface<Scenario> {};

TEST_P(HttpScenarioTest, MemoryFetchAndDownload) {
  const Scenario& s = GetParam();
  const std::string body = Payload(s.size);
  FileServer::Put("file.bin", body);
  if (!s.rule.empty()) FileServer::SetRule("file.bin", s.rule);
  const std::string url = FileServer::BaseUrl() + "file.bin";

  std::string fetched;
  const double memorySeconds = SecondsOf([&] { fetched = HttpGetToMemory(url); });
  EXPECT_EQ(fetched, s.memoryOk ? body : "");
  EXPECT_EQ(RequestsFor("/file.bin"), s.memoryRequests);
  if (s.memoryRequests == 3 && s.rule.find("status") != std::string::npos) {
    EXPECT_LT(memorySeconds, 0.9) << "no pause after a rejected status";
  }

  FileServer::Reset();
  FileServer::Put("file.bin", body);
  if (!s.rule.empty()) FileServer::SetRule("file.bin", s.rule);
  const std::wstring target = dir_ + L"\\file.bin";
  bool ok = false;
  const double seconds = SecondsOf([&] { ok = HttpDownloadToFile(url, target); });
  EXPECT_EQ(ok, s.downloadOk);
  EXPECT_EQ(RequestsFor("/file.bin"), s.requests);
  EXPECT_GE(seconds, s.downloadMinSeconds);
  if (s.downloadOk) {
    const bool emptyBody = s.rule.find("empty") != std::string::npos;
    EXPECT_EQ(ReadFileBytes(target), emptyBody ? "" : body) << "an empty body is an empty file";
  } else {
    EXPECT_FALSE(FileExists(target)) << "a failed download leaves no file";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Server, HttpScenarioTest,
    testing::Values(
        Scenario{"Plain", "", 100000, true, true, 1, 1, 0.0},
        Scenario{"NotFoundThreeTimes", R"({"status":404})", 10, false, false, 3, 3, 2.9},
        Scenario{"FailTwiceThenSucceed", R"({"status":500,"fail":2})", 5000, true, true, 3, 3, 1.9},
        Scenario{"EmptyBody", R"({"empty":true})", 10, false, true, 1, 3, 0.0},
        Scenario{"TruncatedBody", R"({"truncate":1000})", 70000, false, false, 3, 3, 2.9},
        Scenario{"ResetMidBody", R"({"reset":1000})", 70000, false, false, 3, 3, 2.9},
        Scenario{"LengthLargerThanBody", R"({"extra":500})", 3000, false, false, 3, 3, 2.9},
        // Only a closed connection ends it: it cannot be told from a body cut short.
        Scenario{"NoLengthThenClose", R"({"nolength":true})", 70000, false, false, 3, 3, 2.0},
        Scenario{"ChunkedWhole", R"({"chunked":"whole"})", 70000, true, true, 1, 1, 0.0},
        Scenario{"StallAfterHeaders", R"({"stall":0})", 5000, false, false, 3, 3, 2.0},
        Scenario{"StallMidBody", R"({"stall":20000})", 70000, false, false, 3, 3, 2.0},
        // A byte every 0.3 s beats every per-read timeout, not the progress window.
        Scenario{"Trickle", R"({"trickle":0.3})", 5000, false, false, 3, 3, 2.0},
        // 301 to itself: each attempt stops after 5 redirects (6 requests).
        Scenario{"RedirectLoop", R"({"redirect":"/file.bin"})", 10, false, false, 18, 18, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A body past the caller's limit fails as soon as it is known: at once when declared, else when
// the bytes arrive (a body without end fills no disk).
TEST_F(HttpTest, ABodyPastItsLimitFails) {
  FileServer::Put("sized.bin", Payload(5000));
  FileServer::Put("endless.bin", "x");
  FileServer::SetRule("endless.bin", R"({"endless":true})");
  struct Row {
    const char* name;
    const char* path;
    std::uint64_t maxBytes;
    bool ok;
  } rows[] = {{"DeclaredWithin", "sized.bin", 5000, true},
              {"DeclaredPast", "sized.bin", 4999, false},
              {"NoLimit", "sized.bin", 0, true},
              {"EndlessPast", "endless.bin", 1 << 20, false}};
  for (const Row& r : rows) {
    const std::wstring target = dir_ + L"\\limited.bin";
    EXPECT_EQ(HttpDownloadToFile(
                  FileServer::BaseUrl() + r.path, target, nullptr,
                  {.maxBytes = r.maxBytes, .deadline = 0, .onProgress = {}, .createTarget = {}}),
              r.ok)
        << r.name;
    EXPECT_EQ(FileExists(target), r.ok) << r.name;
    DeleteFileW(target.c_str());
  }
  EXPECT_EQ(HttpGetToMemory(FileServer::BaseUrl() + "endless.bin"), "") << "16 MiB at most";
}

// A deadline bounds every attempt and pause together.
TEST_F(HttpTest, ADeadlineEndsAllAttempts) {
  FileServer::Put("slow.json", "{}");
  FileServer::SetRule("slow.json", R"({"stall":0})");
  std::string body = "stale";
  const double seconds = SecondsOf([&] {
    body = HttpGetToMemory(
        FileServer::BaseUrl() + "slow.json",
        {.maxBytes = 0, .deadline = GetTickCount64() + 2500, .onProgress = {}, .createTarget = {}});
  });
  EXPECT_EQ(body, "");
  EXPECT_LT(seconds, 4.0);
}

// A large file reports its bytes as they arrive, with the declared length.
TEST_F(HttpTest, ProgressByBytesReceived) {
  const std::string body = Payload(300000);
  FileServer::Put("large.bin", body);
  std::vector<std::uint64_t> received;
  std::uint64_t declared = 0;
  ASSERT_TRUE(HttpDownloadToFile(FileServer::BaseUrl() + "large.bin", dir_ + L"\\large.bin",
                                 nullptr,
                                 {.maxBytes = 0,
                                  .deadline = 0,
                                  .onProgress =
                                      [&](std::uint64_t r, std::uint64_t d) {
                                        received.push_back(r);
                                        declared = d;
                                      },
                                  .createTarget = {}}));
  ASSERT_GT(received.size(), 1u);
  EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
  EXPECT_EQ(received.back(), body.size());
  EXPECT_EQ(declared, body.size());
}

// A body that keeps dripping is no transfer for ever: past the floor's time, an average under its
// rate fails the attempt (each of three), while the same body above the floor arrives whole.
// The floor is lowered here to seconds; in a run it looks after the first minute.
TEST_F(HttpTest, ABodyUnderTheAverageRateFloorFails) {
  FileServer::Put("drip.bin", Payload(12 * 1024));
  FileServer::SetRule("drip.bin", R"({"rate":2048})");  // a 4 KiB piece every two seconds
  struct Row {
    const char* name;
    std::uint64_t floor;
    bool arrives;
    std::size_t requests;
  } rows[] = {{"UnderTheFloor", 8192, false, 3}, {"AboveTheFloor", 1024, true, 1}};
  for (const Row& r : rows) {
    const std::size_t before = RequestsFor("/drip.bin");
    const std::wstring target = dir_ + L"\\drip.bin";
    TransferOptions options;
    options.minAverageRate = r.floor;
    options.minAverageAfterMs = 1000;
    EXPECT_EQ(HttpDownloadToFile(FileServer::BaseUrl() + "drip.bin", target, nullptr, options),
              r.arrives)
        << r.name;
    EXPECT_EQ(RequestsFor("/drip.bin") - before, r.requests) << r.name;
    EXPECT_EQ(testing_support::FileExists(target), r.arrives) << r.name;
  }
}

// A cancelled transfer (another download of the run failed past the thresholds, or the window
// closed) breaks off at its next piece, makes no further attempt and leaves no file.
TEST_F(HttpTest, ACancelledDownloadBreaksOffWithoutAnotherAttempt) {
  FileServer::Put("slow.bin", Payload(200000));
  FileServer::SetRule("slow.bin", R"({"rate":50000})");  // four seconds
  struct Row {
    const char* name;
    bool cancelledBefore;
    std::size_t requests;
  } rows[] = {{"BeforeTheStart", true, 0}, {"AtTheFirstPiece", false, 1}};
  for (const Row& r : rows) {
    const std::size_t before = RequestsFor("/slow.bin");
    std::atomic<bool> cancel{r.cancelledBefore};
    const std::wstring target = dir_ + L"\\slow.bin";
    EXPECT_FALSE(HttpDownloadToFile(
        FileServer::BaseUrl() + "slow.bin", target, nullptr,
        {.maxBytes = 0,
         .deadline = 0,
         .onProgress = [&cancel](std::uint64_t, std::uint64_t) { cancel.store(true); },
         .createTarget = {},
         .cancel = &cancel}))
        << r.name;
    EXPECT_EQ(RequestsFor("/slow.bin") - before, r.requests) << r.name;
    EXPECT_FALSE(testing_support::FileExists(target)) << r.name;
  }
}

TEST_F(HttpTest, RejectedAttemptsLeaveAnExistingFileUntouched) {
  FileServer::SetRule("gone.bin", R"({"status":404})");
  const std::wstring target = dir_ + L"\\keep.bin";
  WriteFileBytes(target, "previous copy");
  EXPECT_FALSE(HttpDownloadToFile(FileServer::BaseUrl() + "gone.bin", target));
  EXPECT_EQ(ReadFileBytes(target), "previous copy");
}

TEST_F(HttpTest, SuccessfulDownloadReplacesAnExistingFile) {
  FileServer::Put("new.bin", "fresh");
  const std::wstring target = dir_ + L"\\new.bin";
  WriteFileBytes(target, "an older and longer copy");
  EXPECT_TRUE(HttpDownloadToFile(FileServer::BaseUrl() + "new.bin", target));
  EXPECT_EQ(ReadFileBytes(target), "fresh");
}

// The digest of a download is taken from the bytes as they are written: the delivering
// attempt's bytes only, whatever an earlier attempt that broke off had written.
TEST_F(HttpTest, DigestOfTheDeliveredBytes) {
  const std::string body(300000, 'x');
  FileServer::Put("hashed.bin", body + "end");
  struct Row {
    const char* name;
    const char* rule;  // nullptr: served normally
  } rows[] = {{"FirstAttempt", nullptr},
              {"AfterAnAttemptThatBrokeOff", R"({"fail":1,"truncate":100000})"},
              {"AfterAReset", R"({"fail":2,"reset":5000})"}};
  for (const Row& r : rows) {
    FileServer::Reset();
    FileServer::Put("hashed.bin", body + "end");
    if (r.rule != nullptr) FileServer::SetRule("hashed.bin", r.rule);
    const std::wstring target = dir_ + L"\\hashed.bin";
    std::string digest = "stale";
    ASSERT_TRUE(HttpDownloadToFile(FileServer::BaseUrl() + "hashed.bin", target, &digest))
        << r.name;
    EXPECT_EQ(digest, testing_support::Sha256Hex(body + "end")) << r.name;
    EXPECT_EQ(digest, ComputeFileSha256(target)) << r.name;
  }
}

TEST_F(HttpTest, MissingDestinationDirectoryFailsAndLeavesNothing) {
  FileServer::Put("a.bin", "abc");
  const std::wstring target = dir_ + L"\\no\\such\\dir\\a.bin";
  EXPECT_FALSE(HttpDownloadToFile(FileServer::BaseUrl() + "a.bin", target));
  EXPECT_FALSE(FileExists(target));
  EXPECT_EQ(RequestsFor("/a.bin"), 3u);
}

TEST_F(HttpTest, ManifestOver16MiBIsRefused) {
  FileServer::Put("big.json", std::string(16 * 1024 * 1024 + 1, 'x'));
  FileServer::Put("fits.json", std::string(1024 * 1024, 'y'));
  EXPECT_EQ(HttpGetToMemory(FileServer::BaseUrl() + "big.json"), "");
  EXPECT_EQ(HttpGetToMemory(FileServer::BaseUrl() + "fits.json").size(), 1024u * 1024u);
}

TEST_F(HttpTest, UserAgentsAsTheServerSeesThem) {
  FileServer::Put("ua.txt", "x");
  HttpGetToMemory(FileServer::BaseUrl() + "ua.txt");
  HttpDownloadToFile(FileServer::BaseUrl() + "ua.txt", dir_ + L"\\ua.txt");
  const auto log = FileServer::Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].userAgent, "ZEVoduru-Installer/1.1");
  EXPECT_EQ(log[1].userAgent, "ZEVoduru-Installer/2026.01.18");
}

TEST(HttpFlagsTest, SecureFlagOnlyForALeadingLowerCaseHttpsScheme) {
  const unsigned long base = 0x840C4000;  // reload, no cache write, no cookies, no auth, to-https
  struct Row {
    const char* url;
    unsigned long flags;
  } rows[] = {{"https://h/a", base | 0x00800000},
              {"HTTPS://h/a", base},
              {"http://h/https://x", base},
              {"http://h/a", base},
              {"https:/", base}};
  for (const Row& r : rows) EXPECT_EQ(HttpRequestFlags(r.url), r.flags) << r.url;
}

// TLS: a throwaway CA is trusted inside the test prefix only.
class HttpsTest : public HttpTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing_support::TrustTestCa()) << "test CA"; }
  std::string HttpsUrl(const char* certificate, const std::string& path) {
    const int port = FileServer::Listen(std::string(R"({"tls":")") + certificate + "\"}");
    return "https://127.0.0.1:" + std::to_string(port) + "/" + path;
  }
};

TEST_F(HttpsTest, CertificatesAreValidated) {
  FileServer::Put("t.txt", "secret");
  struct Row {
    const char* certificate;
    bool accepted;
  } rows[] = {{"trusted", true}, {"selfsigned", false}, {"othername", false}};
  for (const Row& r : rows) {
    const std::string url = HttpsUrl(r.certificate, "t.txt");
    EXPECT_EQ(HttpGetToMemory(url), r.accepted ? "secret" : "") << r.certificate;
    const std::wstring target = dir_ + L"\\t.txt";
    EXPECT_EQ(HttpDownloadToFile(url, target), r.accepted) << r.certificate;
    EXPECT_EQ(FileExists(target), r.accepted) << r.certificate;
    DeleteFileW(target.c_str());
  }
  EXPECT_EQ(HttpGetToMemory(FileServer::BaseUrl() + "t.txt"), "secret");  // plain http
}

TEST_F(HttpsTest, RedirectsAreFollowedButNeverFromHttpsToHttp) {
  FileServer::Put("target.txt", "payload");
  const int plainPort = FileServer::Listen("{}");
  const std::string plainTarget = "http://127.0.0.1:" + std::to_string(plainPort) + "/target.txt";
  FileServer::SetRule("moved.txt", R"({"redirect":")" + plainTarget + "\"}");
  EXPECT_EQ(HttpGetToMemory(FileServer::BaseUrl() + "moved.txt"), "payload");

  FileServer::SetRule("down.txt", R"({"redirect":")" + plainTarget + "\"}");
  const std::string httpsUrl = HttpsUrl("trusted", "down.txt");
  EXPECT_EQ(HttpGetToMemory(httpsUrl), "");
  EXPECT_FALSE(HttpDownloadToFile(httpsUrl, dir_ + L"\\down.txt"));
  EXPECT_FALSE(FileExists(dir_ + L"\\down.txt"));
}

// Wine's WinINet follows a redirect to a URL up to about 2050 characters and gives up on a
// longer one; what cannot be read back at all is shown on a handle that has no URL.
TEST_F(HttpsTest, TheFinalUrlMustBeReadAndHttps) {
  FileServer::Put("target.txt", "payload");
  const std::string target = HttpsUrl("trusted", "target.txt");
  struct Row {
    std::size_t length;
    bool followed;
  } rows[] = {{1000, true}, {2048, true}, {2300, false}};
  for (const Row& r : rows) {
    const std::string longTarget = target + "?" + std::string(r.length - target.size() - 1, 'q');
    FileServer::SetRule("far.txt", R"({"redirect":")" + longTarget + "\"}");
    EXPECT_EQ(HttpGetToMemory(HttpsUrl("trusted", "far.txt")), r.followed ? "payload" : "")
        << r.length;
  }
  win::InternetHandle root(InternetOpenW(L"test", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  ASSERT_TRUE(root);
  EXPECT_FALSE(FinalUrlIsHttps(root.get()));
  win::InternetHandle request(InternetOpenUrlW(root.get(), win::Utf8ToWide(target).c_str(), nullptr,
                                               0, HttpRequestFlags(target), 0));
  ASSERT_TRUE(request);
  EXPECT_TRUE(FinalUrlIsHttps(request.get()));
}

}  // namespace
}  // namespace net
