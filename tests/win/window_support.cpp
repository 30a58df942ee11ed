#include "window_support.h"

#include <thread>

namespace testing_support {
namespace {

int paints = 0;
std::string paintedStatus;
float paintedProgress = -1.0f;

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    // Like the installer's window: a paint with nothing invalid reaches no pixel and is skipped.
    if (!GetUpdateRect(window, nullptr, FALSE)) return 0;
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    ++paints;
    const ui::WindowScreen* screen = ui::ScreenOf(window);
    paintedStatus = screen != nullptr ? screen->StatusText() : std::string();
    const ui::InstallerWindow* w = ui::InstallerWindow::Of(window);
    const auto* bar =
        w != nullptr ? w->Find<core::ProgressBarElement>(core::kProgressBarId) : nullptr;
    paintedProgress = bar != nullptr ? bar->progress : -1.0f;
    return 0;
  }
  // The engine's screen operations change the window's elements as in the installer.
  if (message == ui::kScreenMessage) return ui::HandleScreenMessage(window, wParam, lParam);
  return DefWindowProcW(window, message, wParam, lParam);
}

// An element touched off the window thread ends the test program at once.
const bool fatalThreadViolations = (ui::SetWindowThreadViolationsFatal(true), true);

}  // namespace

TestWindow::TestWindow(engine::EngineState& state) : state_(state) {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TessaroTestWindow";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  (void)fatalThreadViolations;
  paints = 0;
  paintedStatus.clear();
  paintedProgress = -1.0f;
  window_ = CreateWindowExW(0, L"TessaroTestWindow", L"test", WS_POPUP, 0, 0, 480, 305, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
  ui_ = std::make_unique<ui::InstallerWindow>(window_, core::MakeScales(1.0f, 1.0f));
  screen_ = std::make_unique<ui::WindowScreen>(state_, window_);
  // Painting needs a visible window, as large as the installer's (a worker repaints only the
  // status line and the progress bar of that layout).
  SetWindowPos(window_, nullptr, 0, 0, 480, 305, SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  state_.window.store(window_);
  state_.SetScreen(screen_.get());
}

TestWindow::~TestWindow() {
  state_.SetScreen(nullptr);
  state_.window.store(nullptr);
  Destroy();
}

void TestWindow::Destroy() {
  if (window_ != nullptr) DestroyWindow(window_);
  window_ = nullptr;
}

int TestWindow::paintCount() const { return paints; }
std::string TestWindow::paintedStatusText() const { return paintedStatus; }
float TestWindow::paintedProgressValue() const { return paintedProgress; }

void RunWorkerPumping(const std::function<void()>& body) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    body();
    SetEvent(done);
  });
  while (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  worker.join();
  CloseHandle(done);
}

}  // namespace testing_support
