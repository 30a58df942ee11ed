/*
 * Tests StartupFetch against the test file server. A parameter table pairs an installed version
 * and an offered "Vison" with the install button's label and with whether the version tag shows.
 * Every row also checks that there was exactly one request for install.json, with a numeric query,
 * and that the state ends Ready holding the manifest text and product name. Two more cases cover a
 * server answering 503 on every try and a window closed before the fetch begins.
 */
#include "engine/startup_fetch.h"

#include <regex>

#include "engine_fixture.h"
#include "system/uninstall_entry.h"

namespace engine {
namespace {

using testing_support::EngineTest;
using testing_support::FileServer;

// installed and offered are given as dotted version strings; label is the exact caption expected
// on the install button.
struct LabelCase {
  const char* name;
  const char* installed;  // nullptr: nothing installed
  const char* offered;    // nullptr: no "Vison" key
  const char* label;
  bool tagVisible;
};
// gtest then prints a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class StartupFetchTest : public EngineTest, public testing::WithParamInterface<LabelCase> {};

TEST_P(StartupFetchTest, LabelsAndEnablesTheInstallButton) {
  const LabelCase& c = GetParam();
  if (c.installed != nullptr) {
    SetInstalled(c.installed, "C:\\Tessaro\\");
  }
  // Built by hand so each row can leave the "Vison" key out entirely or set it empty; the two
  // cases differ in the JSON text.
  std::string manifest = R"({"AppName":"办公助手")";
  if (c.offered != nullptr) manifest += std::string(R"(,"Vison":")") + c.offered + "\"";
  manifest += R"(,"Files":[]})";
  FileServer::Put("install.json", manifest);

  StartupFetch(&state_);

  EXPECT_EQ(screen_.installLabel(), c.label);
  EXPECT_TRUE(screen_.installEnabled());
  EXPECT_EQ(state_.phase.load(), Phase::Ready);
  // The offer keeps the manifest byte for byte, not a re-serialized copy.
  EXPECT_EQ(state_.model.offer.text, manifest);
  EXPECT_EQ(state_.model.productName, L"办公助手");
  EXPECT_EQ(state_.model.offer.version, c.offered ? c.offered : "");
  EXPECT_EQ(screen_.versionTagShown(), c.tagVisible);
  EXPECT_TRUE(boxes_->boxes().empty());

  const auto log = FileServer::Log();
  ASSERT_EQ(log.size(), 1u);
  // Accepts only a query of one to five digits, such as "/install.json?4821".
  EXPECT_TRUE(std::regex_match(log[0].path, std::regex(R"(/install\.json\?\d{1,5})")))
      << log[0].path;
}

// The name generator turns each row's name into the test name, e.g.
// "Versions/StartupFetchTest.LabelsAndEnablesTheInstallButton/OfferNewer".
INSTANTIATE_TEST_SUITE_P(
    Versions, StartupFetchTest,
    testing::Values(LabelCase{"NothingInstalled", nullptr, "1.0.0.6", "立即安装", true},
                    LabelCase{"OfferNewer", "1.0.0.5", "1.0.0.6", "一键更新", true},
                    LabelCase{"OfferEqual", "1.0.0.5", "1.0.0.5", "覆盖安装", true},
                    LabelCase{"OfferOlder", "1.0.0.5", "1.0.0.4", "覆盖安装", true},
                    LabelCase{"OfferEmpty", "1.0.0.5", "", "覆盖安装", false},
                    LabelCase{"OfferMissing", "1.0.0.5", nullptr, "覆盖安装", false},
                    LabelCase{"NothingInstalledNoVersion", nullptr, nullptr, "立即安装", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Expects three requests, one error box with MB_ICONERROR | MB_OK, phase Unreachable, the button
// still disabled and the default product name.
TEST_F(EngineTest, ServerDownShowsOneBoxAndNeverEnablesTheButton) {
  FileServer::SetRule("install.json", R"({"status":503})");
  StartupFetch(&state_);
  std::size_t requests = 0;
  // Matches by prefix, whatever the query; each match adds the bool as 0 or 1.
  for (const auto& r : FileServer::Log()) requests += r.path.rfind("/install.json", 0) == 0;
  EXPECT_EQ(requests, 3u);
  ASSERT_EQ(Captions(), std::vector<std::string>{"网络错误"});
  EXPECT_EQ(boxes_->boxes()[0].text, "无法连接到服务器，请检查网络连接。");
  EXPECT_EQ(boxes_->boxes()[0].flags, static_cast<unsigned>(MB_ICONERROR | MB_OK));
  EXPECT_EQ(state_.phase.load(), Phase::Unreachable);
  EXPECT_FALSE(screen_.installEnabled());
  // With no manifest read, the product name stays at "Tessaro".
  EXPECT_EQ(state_.model.productName, L"Tessaro");
}

TEST_F(EngineTest, AClosedWindowMeansNoRequest) {
  FileServer::Put("install.json", R"({"Vison":"1"})");
  state_.quitRequested.store(true);  // as the window's WM_DESTROY leaves it
  StartupFetch(&state_);
  EXPECT_TRUE(FileServer::Log().empty());
  // With quitRequested already set, no request is made and the phase is left at Fetching, never
  // moved on.
  EXPECT_EQ(state_.phase.load(), Phase::Fetching);
}

}  // namespace
}  // namespace engine
