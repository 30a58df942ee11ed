// The window's screen: what each engine operation changes among the elements, and that a
// worker's call is painted before it returns.
#include "ui/window_screen.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/layout.h"
#include "engine/engine_state.h"
#include "trace_capture.h"
#include "window_support.h"

namespace engine {
namespace {

using core::ElementState;
using testing_support::RunWorkerPumping;
using testing_support::TestWindow;

// The elements as start-up creates them, changed through the window's screen.
class StateTest : public testing::Test {
 protected:
  // Ready keeps the pre-install controls on screen through SetProgress, unless a test stores
  // Installing.
  void SetUp() override { state_.phase.store(Phase::Ready); }
  core::UiElement& At(std::int32_t id) { return *window_.ui().FindElement(id); }
  EngineState state_;
  // Made first, so that the references below find their elements.
  TestWindow window_{state_};
  core::UiElement& install_ = At(core::kInstallButtonId);
  core::UiElement& change_ = At(core::kChangeDirButtonId);
  core::UiElement& advanced_ = At(core::kAdvancedButtonId);
  core::UiElement& agreement_ = At(core::kAgreementCheckboxId);
  core::ProgressBarElement& progress_ =
      *window_.ui().Find<core::ProgressBarElement>(core::kProgressBarId);
};

// The fraction is percent / 100. From 100 up the bar is hidden and the fraction stops at 1.0, e.g.
// 150 gives 1.0. Negative values are not clamped: -5 gives -0.05 and the bar stays visible.
TEST_F(StateTest, SetProgressShowsFractionAndHidesAtHundred) {
  struct Row {
    int percent;
    bool visible;
    float progress;
  } rows[] = {{0, true, 0.0f},    {50, true, 0.5f},   {99, true, 0.99f},
              {100, false, 1.0f}, {150, false, 1.0f}, {-5, true, -0.05f}};
  for (const Row& r : rows) {
    state_.SetProgress(r.percent);
    EXPECT_EQ(progress_.visible, r.visible) << r.percent;
    EXPECT_FLOAT_EQ(progress_.progress, r.progress) << r.percent;
  }
}

// The phase decides the result: at the same 50 percent, Ready leaves the controls and Installing
// hides all four, the change-folder button included.
TEST_F(StateTest, SetProgressHidesPreInstallControlsOnlyWhileInstalling) {
  state_.SetProgress(50);
  EXPECT_TRUE(install_.visible && advanced_.visible && agreement_.visible);
  state_.phase.store(Phase::Installing);
  state_.SetProgress(50);
  EXPECT_FALSE(install_.visible || advanced_.visible || agreement_.visible || change_.visible);
}

TEST_F(StateTest, WorkerNotificationsArePaintedBeforeTheyReturn) {
  TestWindow& window = window_;
  std::vector<std::string> seen;
  int paintsBefore = 0;
  int paintsAfterSameText = 0;
  // The calls come from a worker thread. Each painted value is read as soon as the call returns,
  // so the list matches only if every paint finished before the call returned.
  RunWorkerPumping([&] {
    for (const char* text : {"正在检查文件完整性...", "正在下载: a.dll", "正在下载: b.dll"}) {
      state_.SetStatusText(text);
      seen.push_back(window.paintedStatusText());
    }
    paintsBefore = window.paintCount();
    state_.SetStatusText("正在下载: b.dll");  // the same text still repaints
    paintsAfterSameText = window.paintCount();
    state_.SetProgress(37);
    seen.push_back(std::to_string(window.paintedProgressValue()));
  });
  // The painted progress is a float, so the expectation goes through the same std::to_string
  // formatting.
  EXPECT_EQ(seen, (std::vector<std::string>{"正在检查文件完整性...", "正在下载: a.dll",
                                            "正在下载: b.dll", std::to_string(0.37f)}));
  EXPECT_GT(paintsAfterSameText, paintsBefore);
}

// A worker reports progress for every file; only a change on screen costs a paint.
TEST_F(StateTest, SetProgressRepaintsOnlyWhenSomethingChanges) {
  TestWindow& window = window_;
  struct Row {
    const char* what;
    bool installingNow;
    int percent;
    bool paints;
  } rows[] = {{"first value", false, 10, true},
              {"same value", false, 10, false},
              {"next value", false, 11, true},
              {"same value, controls still to hide", true, 11, true},
              {"same value, controls hidden", true, 11, false},
              {"hundred hides the bar", true, 100, true},
              {"hundred again", true, 100, false}};
  // The rows run in order on one fixture, so each depends on the one before. For example, 11 while
  // installing paints once to hide the controls and not a second time. 100 hides the bar once.
  for (const Row& r : rows) {
    state_.phase.store(r.installingNow ? Phase::Installing : Phase::Ready);
    int before = 0;
    int after = 0;
    RunWorkerPumping([&] {
      before = window.paintCount();
      state_.SetProgress(r.percent);
      after = window.paintCount();
    });
    EXPECT_EQ(after > before, r.paints) << r.what;
  }
}

TEST_F(StateTest, AfterTheWindowIsGoneTextIsStoredButNothingElseHappens) {
  TestWindow& window = window_;
  progress_.visible = true;
  progress_.progress = 0.3f;
  // After this, SetStatusText only stores the text, and SetProgress changes no element: the bar
  // stays at 0.3, and the install button stays visible although the phase is Installing.
  window.Destroy();
  state_.SetStatusText("安装完成！");
  EXPECT_EQ(window.screen().StatusText(), "安装完成！");
  state_.phase.store(Phase::Installing);
  state_.SetProgress(100);
  EXPECT_TRUE(progress_.visible);
  EXPECT_FLOAT_EQ(progress_.progress, 0.3f);
  EXPECT_TRUE(install_.visible);
  state_.screen().ShowAll();  // must simply do nothing
}

TEST_F(StateTest, RestoreIdleControlsBringsBackTheButtons) {
  state_.phase.store(Phase::Installing);
  state_.SetProgress(60);
  install_.state = change_.state = core::ElementState::Disabled;
  // Clears the installing phase, shows the install and change buttons again and puts them back to
  // Normal.
  state_.RestoreIdleControls();
  EXPECT_FALSE(state_.Installing());
  EXPECT_TRUE(install_.visible);
  EXPECT_TRUE(change_.visible);
  EXPECT_EQ(install_.state, core::ElementState::Normal);
  EXPECT_EQ(change_.state, core::ElementState::Normal);
  EXPECT_FALSE(agreement_.visible);  // only the two buttons come back
}

// Only the window thread may touch an element: another thread's touch is traced (and ends a
// test program, but for this test).
TEST_F(StateTest, AnElementTouchedOffTheWindowThreadIsTraced) {
  // Returns the previous setting, which is put back at the end so other tests keep it.
  const bool fatal = ui::SetWindowThreadViolationsFatal(false);
  testing_support::TraceCapture capture;
  window_.ui().FindElement(core::kInstallButtonId);
  EXPECT_FALSE(testing_support::Traced("off the window thread")) << "the window thread may";
  // Joined before the check, so the other thread's trace line is already stored.
  std::thread([this] { window_.ui().FindElement(core::kInstallButtonId); }).join();
  EXPECT_TRUE(testing_support::Traced("an element was touched off the window thread"))
      << testing_support::AllTraceLines();
  ui::SetWindowThreadViolationsFatal(fatal);
}

TEST_F(StateTest, ElementAtUsesTheSharedList) {
  // The agreement checkbox is moved clear of the probed points, so only the install button can be
  // hit there.
  install_.bounds = {150, 175, 180, 40};
  agreement_.bounds = {170, 230, 200, 20};
  EXPECT_EQ(window_.ui().ElementAt(150, 175), &install_);
  // 330 is 150 + 180, the right edge itself, which falls outside the button.
  EXPECT_EQ(window_.ui().ElementAt(330, 175), nullptr);
  install_.visible = false;
  // A hidden element is skipped even where its bounds match.
  EXPECT_EQ(window_.ui().ElementAt(150, 175), nullptr);
}

}  // namespace
}  // namespace engine
