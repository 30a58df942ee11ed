#include "ui/window.h"

#include <gdiplus.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <ctime>
#include <memory>

#include "core/layout.h"
#include "core/random.h"
#include "core/switches.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/install_dir.h"
#include "engine/message_box.h"
#include "system/uninstall_entry.h"
#include "ui/dwm.h"
#include "ui/gdiplus_session.h"
#include "ui/installer_window.h"
#include "ui/logo.h"
#include "ui/window_proc.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/module_resource.h"
#include "win/registry.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"

namespace ui {

namespace {

constexpr int kIconResourceId = 101;

// How long closing waits for the start-up fetch and the install run to end.
constexpr DWORD kThreadEndWaitMs = 5000;

// A Unicode class: with an ANSI one, the window's texts pass through the ANSI code page, and
// the Chinese title becomes "Tessaro ????" in the taskbar wherever that page is not Chinese.
void RegisterWindowClass(HINSTANCE instance) {
  const std::wstring className = win::Utf8ToWide(core::text::kWindowClass);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = InstallerWindowProc;
  wc.hInstance = instance;
  // The embedded icon, never a file of the working folder (usually the user's Downloads).
  wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(kIconResourceId));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);
}

void ApplyDwmAttributes(HWND window) {
  if (dwm::CompositionEnabled()) dwm::ExtendFrame(window, 1);
  dwm::PreferRoundCorners(window);
}

}  // namespace

core::Scales ReadScales() {
  const float display =
      static_cast<float>(GetDeviceCaps(win::WindowDc(nullptr).get(), LOGPIXELSX)) / 96.0f;
  // Windows' "make text bigger" (Settings, Accessibility, Text size); 100 % when not set.
  std::int64_t percent = core::kMinTextPercent;
  if (const win::RegKey key =
          win::OpenKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Accessibility", KEY_READ)) {
    if (const std::optional<DWORD> value = win::ReadNumber(key.get(), L"TextScaleFactor")) {
      percent = *value;
    }
  }
  return core::MakeScales(display, core::TextScaleFromPercent(percent));
}

void ApplyRoundedRegion(HWND window, int width, int height) {
  const InstallerWindow* w = InstallerWindow::Of(window);
  const int corner = w != nullptr ? w->layout().cornerEllipse : core::kCornerEllipse;
  SetWindowRgn(window, CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner), TRUE);
}

int RunInstaller(engine::EngineState& state, HINSTANCE instance, int showCommand,
                 const std::optional<std::wstring>& chosenDir) {
  core::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  SetProcessDPIAware();
  // Without GDI+ nothing can be drawn: say so plainly and stop.
  const GdiplusSession gdiplus;
  if (!gdiplus.started()) {
    engine::ShowMessageBox(state, core::text::kGdiplusMissing, core::text::kStartupErrorCaption,
                           MB_ICONERROR);
    return 1;
  }
  // Screen readers' calls arrive through COM on this thread (WM_GETOBJECT's object).
  const win::ScopedOle ole;
  RegisterWindowClass(instance);

  const core::Scales scales = ReadScales();
  const core::WindowLayout layout = core::ComputeLayout(scales);

  const HWND window = CreateWindowExW(
      WS_EX_APPWINDOW, win::Utf8ToWide(core::text::kWindowClass).c_str(),
      win::Utf8ToWide(core::text::kWindowTitle).c_str(), WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX,
      core::CenteredOrigin(GetSystemMetrics(SM_CXSCREEN), layout.width),
      core::CenteredOrigin(GetSystemMetrics(SM_CYSCREEN), layout.height), layout.width,
      layout.height, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return core::kExitAborted;  // nothing shown, nothing changed
  state.window.store(window);

  auto installerWindow = std::make_unique<InstallerWindow>(window, scales, LoadLogo(instance));
  // Heap-held: a thread that outlives the wait at the end may still reach it (see there).
  auto screen = std::make_unique<WindowScreen>(state, window);
  if (engine::LoadInstallDir(state)) {
    installerWindow->Find<core::ButtonElement>(core::kInstallButtonId)->label =
        core::text::kReinstall;
  }
  if (chosenDir) engine::ApplyChosenInstallDir(state, *chosenDir);
  state.SetScreen(screen.get());
  ShowWindow(window, showCommand);
  // The keyboard works from the first moment, without a click into the window first.
  SetForegroundWindow(window);
  SetFocus(window);
  UpdateWindow(window);
  RECT rect{};
  GetWindowRect(window, &rect);
  ApplyRoundedRegion(window, rect.right - rect.left, rect.bottom - rect.top);
  ApplyDwmAttributes(window);
  state.StartFetch();  // without the thread the button stays disabled, as without a network

  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The window is gone (its WM_DESTROY asked every step to stop). The threads are given a moment
  // to end: a download breaks off at its next read and removes its staging folder. One that is
  // inside a runtime installer's wait ends with the process; its screen calls go nowhere, to a
  // screen that is never freed.
  state.window.store(nullptr);
  if (state.StopThreads(kThreadEndWaitMs)) {
    state.SetScreen(nullptr);
    screen.reset();
  } else {
    static_cast<void>(screen.release());
  }
  installerWindow.reset();  // its fonts, bitmaps and logo go before GDI+ does
  return state.installedExitCode.load();
}

}  // namespace ui
