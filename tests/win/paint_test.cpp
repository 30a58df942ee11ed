// What a worker's notification puts on the screen, read back from the installer's own painting
// (a window whose WM_PAINT is ui::PaintWindow): each status text and progress value is there
// when the call returns, although only the status line or the progress bar is drawn again.
#include <windows.h>

#include "ui/paint.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/layout.h"
#include "engine/engine_state.h"
#include "ui/gdiplus_session.h"
#include "ui/installer_window.h"
#include "ui/window.h"
#include "ui/window_proc.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "window_support.h"

namespace ui {
namespace {

LRESULT CALLBACK PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PaintWindow(window);
    return 0;
  }
  if (message == kScreenMessage) return HandleScreenMessage(window, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

class PaintTest : public testing::Test {
 protected:
  void SetUp() override {
    gdiplus_ = std::make_unique<GdiplusSession>();
    ASSERT_TRUE(gdiplus_->started());
    WNDCLASSW wc{};
    wc.lpfnWndProc = PaintingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TessaroPaintTest";
    RegisterClassW(&wc);
    layout_ = core::ComputeLayout(1.0f);
    state_.phase.store(engine::Phase::Installing);
    window_ =
        CreateWindowExW(WS_EX_TOPMOST, L"TessaroPaintTest", L"paint", WS_POPUP, 0, 0, layout_.width,
                        layout_.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ui_ = std::make_unique<InstallerWindow>(window_, core::MakeScales(1.0f, 1.0f));
    screen_ = std::make_unique<WindowScreen>(state_, window_);
    state_.window.store(window_);
    state_.SetScreen(screen_.get());
    ShowWindow(window_, SW_SHOWNOACTIVATE);
    UpdateWindow(window_);
  }
  void TearDown() override {
    state_.SetScreen(nullptr);
    DestroyWindow(window_);
    screen_.reset();
    ui_.reset();
    gdiplus_.reset();
  }

  // The pixels of a rectangle of the window as they are on the screen now (0x00RRGGBB).
  std::vector<DWORD> Pixels(const core::Bounds& r) const {
    const win::WindowDc screen(window_);
    const win::MemoryDc memory(CreateCompatibleDC(screen.get()));
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = r.width;
    info.bmiHeader.biHeight = -r.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const win::GdiBitmap bitmap(
        CreateDIBSection(memory.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Deselected before the bitmap goes (declared after it).
    const win::SelectedObject selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, r.width, r.height, screen.get(), r.x, r.y, SRCCOPY);
    const DWORD* data = static_cast<const DWORD*>(bits);
    std::vector<DWORD> pixels(data, data + r.width * r.height);
    for (DWORD& p : pixels) p &= 0x00FFFFFF;
    return pixels;
  }
  core::Bounds StatusLine() const { return layout_.statusLine; }
  // The share of the progress bar's middle row drawn in the fill green.
  double FilledShare() const {
    const core::Bounds& bar = layout_.progressBar;
    const std::vector<DWORD> row = Pixels({bar.x, bar.y + bar.height / 2, bar.width, 1});
    int green = 0;
    for (DWORD p : row) green += (p == 0x07C160);
    return static_cast<double>(green) / bar.width;
  }

  std::unique_ptr<GdiplusSession> gdiplus_;
  engine::EngineState state_;
  HWND window_ = nullptr;
  std::unique_ptr<InstallerWindow> ui_;
  std::unique_ptr<WindowScreen> screen_;
  core::WindowLayout layout_{};
};

TEST_F(PaintTest, EachNotificationIsOnTheScreenWhenItReturns) {
  const std::vector<DWORD> blank = Pixels(StatusLine());
  std::vector<std::vector<DWORD>> shown;
  std::vector<double> filled;
  testing_support::RunWorkerPumping([&] {
    for (const char* text : {"正在下载: a.dll", "正在下载: b.dll", "正在下载: a.dll"}) {
      state_.SetStatusText(text);
      shown.push_back(Pixels(StatusLine()));
    }
    for (int percent : {37, 80}) {
      state_.SetProgress(percent);
      filled.push_back(FilledShare());
    }
  });
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_NE(shown[0], blank) << "the first text is drawn";
  EXPECT_NE(shown[1], shown[0]) << "the second text replaced it";
  EXPECT_EQ(shown[2], shown[0]) << "the same text, the same pixels";
  ASSERT_EQ(filled.size(), 2u);
  EXPECT_NEAR(filled[0], 0.37, 0.03);
  EXPECT_NEAR(filled[1], 0.80, 0.03);
}

// The install click changes the controls before any worker step: the first status text repaints
// only its line, so they must already be on the screen by then.
TEST_F(PaintTest, TheInstallClickShowsItsControlsBeforeTheFirstStatusText) {
  const core::Bounds& button = layout_.installButton;
  const core::Bounds buttonEdge{button.x + 10, button.y + button.height / 2, 1, 1};
  ui_->FindElement(core::kInstallButtonId)->state = core::ElementState::Hover;
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  ASSERT_EQ(Pixels(buttonEdge), std::vector<DWORD>{0x06AD56}) << "the hover green to start with";
  const std::vector<DWORD> checkboxBefore = Pixels(layout_.agreementCheckbox);
  ASSERT_NE(checkboxBefore, std::vector<DWORD>(checkboxBefore.size(), 0xFFFFFF));

  ShowInstallBegun(window_);
  testing_support::RunWorkerPumping([this] { state_.SetStatusText("正在验证: big.bin"); });

  const std::vector<DWORD> checkbox = Pixels(layout_.agreementCheckbox);
  EXPECT_EQ(checkbox, std::vector<DWORD>(checkbox.size(), 0xFFFFFF)) << "the agreement is gone";
  EXPECT_EQ(Pixels(buttonEdge), std::vector<DWORD>{0xC8C8C8}) << "the button is disabled grey";
}

}  // namespace
}  // namespace ui
