// The installer's window procedure under the pointer: a button that cannot be used keeps its
// disabled look (hover, press) in every phase where it is disabled.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>

#include "core/layout.h"
#include "engine/engine_state.h"
#include "ui/gdiplus_session.h"
#include "ui/installer_window.h"
#include "ui/window_proc.h"
#include "ui/window_screen.h"

namespace ui {
namespace {

using core::ElementState;
using engine::Phase;

// Builds a real popup window whose procedure is InstallerWindowProc, with an InstallerWindow at
// scale 1.0 and a WindowScreen. The window and the screen are stored in the shared EngineState so
// that the procedure can find the elements and the phase.
class WindowInputTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gdiplus_.started());
    WNDCLASSW wc{};
    wc.lpfnWndProc = InstallerWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TessaroInputTest";
    RegisterClassW(&wc);
    // 480 by 305 at scale 1.0, so the fixed points used by the test land on the laid-out install
    // button.
    window_ = CreateWindowExW(0, L"TessaroInputTest", L"input", WS_POPUP, 0, 0, 480, 305, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    ui_ = std::make_unique<InstallerWindow>(window_, core::MakeScales(1.0f, 1.0f));
    screen_ = std::make_unique<WindowScreen>(state_, window_);
    state_.window.store(window_);
    state_.SetScreen(screen_.get());
    // Shown without activation, so the window does not take the focus.
    ShowWindow(window_, SW_SHOWNOACTIVATE);
  }
  void TearDown() override {
    ReleaseCapture();
    // The screen and the window are taken out of the shared state before they are destroyed, so
    // the state never points at a freed screen.
    state_.SetScreen(nullptr);
    state_.window.store(nullptr);
    screen_.reset();
    ui_.reset();
    DestroyWindow(window_);
  }

  GdiplusSession gdiplus_;
  engine::EngineState state_;
  HWND window_ = nullptr;
  std::unique_ptr<InstallerWindow> ui_;
  std::unique_ptr<WindowScreen> screen_;
};

TEST_F(WindowInputTest, ADisabledInstallButtonKeepsItsLookUnderThePointer) {
  // Lies on the install button at scale 1.0, while elsewhere lies off it; every message in the
  // table is sent at onButton.
  const LPARAM onButton = MAKELPARAM(240, 195);
  const LPARAM elsewhere = MAKELPARAM(20, 150);
  struct Row {
    const char* name;
    Phase phase;
    ElementState before;
    UINT message;
    ElementState after;
  } rows[] = {
      {"fetching: hover", Phase::Fetching, ElementState::Disabled, WM_MOUSEMOVE,
       ElementState::Disabled},
      {"installing: hover", Phase::Installing, ElementState::Disabled, WM_MOUSEMOVE,
       ElementState::Disabled},
      {"unreachable: hover", Phase::Unreachable, ElementState::Disabled, WM_MOUSEMOVE,
       ElementState::Disabled},
      {"ready: hover", Phase::Ready, ElementState::Normal, WM_MOUSEMOVE, ElementState::Hover},
      {"ready: the pointer leaves", Phase::Ready, ElementState::Hover, WM_MOUSELEAVE,
       ElementState::Normal},
      {"fetching: the pointer leaves", Phase::Fetching, ElementState::Disabled, WM_MOUSELEAVE,
       ElementState::Disabled},
      {"ready: pressed", Phase::Ready, ElementState::Normal, WM_LBUTTONDOWN, ElementState::Pressed},
      {"fetching: pressed, no pressed look", Phase::Fetching, ElementState::Disabled,
       WM_LBUTTONDOWN, ElementState::Disabled},
  };
  core::UiElement& install = *ui_->FindElement(core::kInstallButtonId);
  // Each row sets the phase and the starting look directly, so the only change comes from the
  // procedure's handling of the one message.
  for (const Row& r : rows) {
    state_.phase.store(r.phase);
    install.state = r.before;
    SendMessageW(window_, r.message, 0, onButton);
    EXPECT_EQ(install.state, r.after) << r.name;
    // Going down and then up outside the button returns an enabled button to Normal and leaves a
    // disabled one Disabled.
    if (r.message == WM_LBUTTONDOWN) {
      // Released elsewhere: no command runs, and the look is the one it had.
      SendMessageW(window_, WM_LBUTTONUP, 0, elsewhere);
      EXPECT_EQ(install.state,
                r.before == ElementState::Disabled ? ElementState::Disabled : ElementState::Normal)
          << r.name;
    }
    // Ends each row with the pointer gone, so no hover carries into the next row.
    SendMessageW(window_, WM_MOUSELEAVE, 0, 0);
  }
}

}  // namespace
}  // namespace ui
