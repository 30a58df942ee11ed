// What the user sees and what the machine keeps when things go wrong. Every row starts from
// an earlier installation (its record and its registered add-in) that must survive any
// failed run.
#include <functional>

#include "engine/install_worker.h"
#include "engine/startup_fetch.h"
#include "engine_fixture.h"
#include "system/protected_data.h"
#include "system/addin_registration.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileServer;
using testing_support::ReadRegistryValue;
using testing_support::ServedFile;

// The earlier installation's directory; the record, the add-in registration and the expected Word
// manifest value in the rows' checks are all built from it.
constexpr char kPreviousDir[] = "C:\\previous\\";

// One failure row: arrange prepares the server, startup picks StartupFetch over a full RunWorker,
// captions must equal Captions() element by element in order, status must equal the screen's
// status, and installs picks which set of final checks applies.
struct Fault {
  const char* name;
  std::function<void(EngineTest&)> arrange;  // serves the product and puts a manifest on offer
  bool startup;                              // the fault hits the start-up fetch
  std::vector<std::string> captions;
  std::string status;
  bool installs;  // the run ends with a new installation
};
// Lets gtest print a row by its name in failure messages and parameter listings instead of dumping
// the struct's bytes.
void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

// The using-declarations under public make Offer and ServeProduct callable from the rows' lambdas,
// which receive an EngineTest& and static_cast it to this class.
class FaultSurvivalTest : public EngineTest, public testing::WithParamInterface<Fault> {
 public:
  using EngineTest::Offer;  // for the rows' arrange steps
  using EngineTest::ServeProduct;
};

// Reads the Word add-in's Manifest value; a missing value gives an empty string, and building the
// result from c_str() cuts it at the first null character, so a stored terminator does not enter
// the comparison.
std::wstring PreviousManifestValue() {
  const auto value = ReadRegistryValue(
      HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Office\\Word\\Addins\\VERezazi2025.Word", 0,
      L"Manifest");
  return value ? value->text.c_str() : L"";
}

// Each row starts from version 0.9 recorded at kPreviousDir with its add-ins registered there,
// applies its fault, runs, then checks what the user saw and what remains on the machine.
TEST_P(FaultSurvivalTest, UserSeesTheOutcomeAndNothingIsLost) {
  const Fault& f = GetParam();
  SetInstalled("0.9", kPreviousDir);
  // ASSERT so that a failed registration stops the row before the manifest check could blame the
  // run.
  ASSERT_TRUE(sys::RegisterAddins("Tessaro", "让办公更简单", win::Utf8ToWide(kPreviousDir)));

  f.arrange(*this);
  if (f.startup) {
    StartupFetch(&state_);
  } else {
    RunWorker();
  }

  EXPECT_EQ(Captions(), f.captions);
  EXPECT_EQ(screen_.status(), f.status);
  // value_or with an empty InstalledCopy turns a missing record into empty version and location,
  // so the EXPECTs below fail with readable values instead of dereferencing nothing.
  const auto [version, location] = sys::ReadInstalledCopy().value_or(sys::InstalledCopy{});
  if (f.installs) {
    EXPECT_EQ(version, "1.0.0.6");
    EXPECT_EQ(location, state_.model.installDir);
  } else {
    EXPECT_EQ(version, "0.9");
    EXPECT_EQ(location, kPreviousDir);
    EXPECT_EQ(PreviousManifestValue(), L"file:///C:\\previous\\VERezazi2025.Word.vsto|vstolocal");
    EXPECT_FALSE(state_.Installing());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultSurvivalTest,
    testing::Values(Fault{"CorruptOnEveryAttempt",
                          [](EngineTest& t) {
                            // bad.bin is served wrong on every request, yet the run ends
                            // installed: a warning box comes first, then the success box.
                            static_cast<FaultSurvivalTest&>(t).ServeProduct(
                                {{"good.bin", "good"},
                                 {"bad.bin", "served bytes", ServedFile::Wrong}});
                          },
                          false,
                          {"警告", "安装成功"},
                          "安装完成！",
                          true},
                    Fault{"ManifestThatIsNotJson",
                          [](EngineTest& t) {
                            // A body that is not JSON gives no box at all, only the
                            // manifest-failure status, and the earlier installation stays.
                            static_cast<FaultSurvivalTest&>(t).Offer(
                                "<html><body>502 Bad Gateway</body></html>");
                          },
                          false,
                          {},
                          "文件清单为空或解析失败，请联系作者。",
                          false},
                    Fault{"EmptyFilesArray",
                          [](EngineTest& t) {
                            // Valid JSON with an empty Files array is reported with the same
                            // status as an unparseable manifest.
                            static_cast<FaultSurvivalTest&>(t).Offer(
                                R"({"AppName":"Tessaro","Vison":"1","Files":[]})");
                          },
                          false,
                          {},
                          "文件清单为空或解析失败，请联系作者。",
                          false},
                    Fault{"ManifestOf20MiB",
                          [](EngineTest&) {
                            // 20 << 20 is 20,971,520 'x' characters of padding; this row hits the
                            // start-up fetch, which shows one error box and leaves the status
                            // empty.
                            FileServer::Put("install.json", R"({"Vison":"1","pad":")" +
                                                                std::string(20 << 20, 'x') + "\"}");
                          },
                          true,
                          {"网络错误"},
                          "",
                          false},
                    Fault{"TooManyFilesMissingOnTheServer",
                          [](EngineTest& t) {
                            // All three files fail, each in its own way (404, connection reset,
                            // truncated body), which is enough to abort the install with the
                            // download-error box.
                            static_cast<FaultSurvivalTest&>(t).ServeProduct(
                                {{"a.bin", "a"}, {"b.bin", "b"}, {"c.bin", "c"}});
                            FileServer::SetRule("files/a.bin", R"({"status":404})");
                            FileServer::SetRule("files/b.bin", R"({"reset":0})");
                            FileServer::SetRule("files/c.bin", R"({"truncate":0})");
                          },
                          false,
                          {"下载错误"},
                          "多个文件下载失败，安装中止。",
                          false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file served with the wrong bytes is skipped in the first run with a warning; once the server
// holds the right bytes, a second run fetches only that file and installs it.
TEST_F(EngineTest, FileCorruptOnceIsRepairedByTheNextRun) {
  ServeProduct({{"good.bin", "good"}, {"fixed.bin", "right bytes"}});
  testing_support::FileServer::Put("files/fixed.bin", "wrong bytes");
  RunWorker();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"警告", "安装成功"}));
  EXPECT_FALSE(testing_support::FileExists(InstallPath("fixed.bin")));

  testing_support::FileServer::Put("files/fixed.bin", "right bytes");
  // Resetting first destroys the first recorder before the second is constructed, so the two never
  // exist together and Captions() then lists only the second run's boxes.
  boxes_ = nullptr;
  boxes_ = std::make_unique<testing_support::MessageBoxRecorder>();
  RunWorker();
  EXPECT_EQ(Captions(), std::vector<std::string>{"安装成功"});
  // Counts cover both runs: good.bin requested once in all means the second run found its
  // installed copy current; fixed.bin is requested once per run.
  EXPECT_EQ(RequestsFor("/files/good.bin"), 1u) << "current files are not fetched again";
  EXPECT_EQ(RequestsFor("/files/fixed.bin"), 2u);
  EXPECT_EQ(testing_support::ReadFileBytes(InstallPath("fixed.bin")), "right bytes");
}

}  // namespace
}  // namespace engine
