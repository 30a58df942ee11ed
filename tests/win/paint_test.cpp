// What a worker's notification puts on the screen, read back from the installer's own painting
// (a window whose WM_PAINT is ui::PaintWindow): each status text and progress value is there
// when the call returns, although only the status line or the progress bar is drawn again.
#include <windows.h>

#include "ui/paint.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "core/layout.h"
#include "core/palette.h"
#include "engine/engine_state.h"
#include "ui/gdiplus_session.h"
#include "ui/installer_window.h"
#include "ui/window.h"
#include "ui/window_proc.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "window_support.h"

// GCC 12 warns of a vector destroyed after an ASSERT's early return as if it were freed at an
// offset (a known false positive of -Wfree-nonheap-object with inlined allocators).
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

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

// Whichever colour of the area is farthest in contrast from its background (the text's core
// pixels), as a ratio.
double BestContrast(const std::vector<DWORD>& pixels, DWORD background) {
  double best = 1.0;
  for (DWORD p : pixels) best = std::max(best, core::ContrastRatio(0xFF000000 | p, background));
  return best;
}

DWORD MostCommon(const std::vector<DWORD>& pixels) {
  std::map<DWORD, int> counts;
  for (DWORD p : pixels) ++counts[p];
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// With high contrast on, the window is drawn in the user's system colours (here the "High
// Contrast Black" scheme, set for the test: Wine never turns high contrast on), and every text
// stands out from what it is drawn on by 4.5:1 at least, measured on the screen's pixels.
TEST_F(PaintTest, HighContrastDrawsInTheSystemColoursWithReadableText) {
  const int indexes[] = {COLOR_WINDOW,   COLOR_WINDOWTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT,
                         COLOR_HOTLIGHT, COLOR_GRAYTEXT,   COLOR_BTNFACE,   COLOR_BTNTEXT};
  const COLORREF black[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x1A, 0xEB, 0xFF),
                            RGB(0, 0, 0), RGB(255, 255, 0),   RGB(0x3F, 0xF2, 0x3F),
                            RGB(0, 0, 0), RGB(255, 255, 255)};
  COLORREF saved[8];
  for (int i = 0; i < 8; ++i) saved[i] = GetSysColor(indexes[i]);
  ASSERT_TRUE(SetSysColors(8, indexes, black));
  ui_->FindElement(core::kInstallButtonId)->state = core::ElementState::Normal;
  ui_->SetHighContrast(true);
  testing_support::RunWorkerPumping([this] { state_.SetStatusText("正在下载: a.dll"); });
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  struct Area {
    const char* what;
    core::Bounds bounds;
  } areas[] = {
      {"title", {100, 112, 280, 30}},
      {"status line", StatusLine()},
      {"install button", {170, 185, 140, 20}},
      {"agreement", layout_.agreementCheckbox},
      {"advanced link", layout_.advancedButton},
  };
  for (const Area& area : areas) {
    const std::vector<DWORD> pixels = Pixels(area.bounds);
    EXPECT_EQ(MostCommon(pixels), 0x000000u) << area.what << ": the window colour";
    EXPECT_GE(BestContrast(pixels, 0xFF000000), 4.5) << area.what;
  }
  ui_->SetHighContrast(false);
  SetSysColors(8, indexes, saved);
  InvalidateRect(window_, nullptr, FALSE);
  UpdateWindow(window_);
  EXPECT_EQ(MostCommon(Pixels({100, 112, 280, 30})), 0xFFFFFFu) << "the product's white again";
}

// The focus ring appears once the keyboard is used, never before: around the focused control,
// in a colour of 3:1 at least against the background.
TEST_F(PaintTest, TheFocusRingOnlyOnceTheKeyboardIsUsed) {
  SetForegroundWindow(window_);
  SetFocus(window_);
  ui_->FindElement(core::kInstallButtonId)->state = core::ElementState::Normal;
  ui_->Focus(core::kInstallButtonId);
  const core::Bounds& button = layout_.installButton;
  const core::Bounds above{button.x + 40, button.y - 4, button.width - 80, 4};
  const DWORD ringColour = core::ProductPalette().focusRing & 0xFFFFFF;
  const auto ringPixels = [&] {
    const std::vector<DWORD> pixels = Pixels(above);
    return std::count(pixels.begin(), pixels.end(), ringColour);
  };
  EXPECT_EQ(ringPixels(), 0) << "no ring for the mouse";
  ui_->SetFocusVisible(true);
  EXPECT_GE(ringPixels(), 2 * above.width * 8 / 10) << "two rows of the ring above the button";
  ui_->Focus(core::kAdvancedButtonId);
  EXPECT_EQ(ringPixels(), 0) << "the ring left with the focus";
}

}  // namespace
}  // namespace ui
