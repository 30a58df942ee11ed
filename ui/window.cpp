#include "ui/window.h"

#include <dwmapi.h>
#include <gdiplus.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <ctime>
#include <memory>

#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "engine/startup_fetch.h"
#include "net/random.h"
#include "system/handles.h"
#include "system/module_resource.h"
#include "system/system_dlls.h"
#include "system/text_encoding.h"
#include "system/uninstall_entry.h"
#include "ui/element_factory.h"
#include "ui/gdiplus_session.h"
#include "ui/layout.h"
#include "ui/logo.h"
#include "ui/ui_texts.h"

namespace ui {
namespace {

constexpr int kLogoResourceId = 102;

}  // namespace

std::unique_ptr<Gdiplus::Image> LoadLogo(HINSTANCE instance) {
  // GetLastStatus resets itself once read: keep only an image that loaded.
  const auto usable = [](Gdiplus::Image* image) {
    std::unique_ptr<Gdiplus::Image> owned(image);
    if (owned && owned->GetLastStatus() != Gdiplus::Ok) owned.reset();
    return owned;
  };
  const std::string_view png = win::RcData(instance, MAKEINTRESOURCEW(kLogoResourceId));
  if (!png.empty()) {
    // The image keeps its own reference to the stream, which holds a copy of the bytes.
    win::ComPtr<IStream> stream;
    *stream.put() =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(png.data()), static_cast<UINT>(png.size()));
    if (stream) {
      if (auto image = usable(Gdiplus::Image::FromStream(stream.get()))) return image;
    }
  }
  return usable(Gdiplus::Image::FromFile(L"src\\logo.png"));
}

namespace {

// A Unicode class: with an ANSI one, the window's texts pass through the ANSI code page, and
// the Chinese title becomes "Tessaro ????" in the taskbar wherever that page is not Chinese.
void RegisterWindowClass(HINSTANCE instance) {
  const std::wstring className = win::Utf8ToWide(text::kWindowClass);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(LoadImageW(nullptr, L"src\\logo.ico", IMAGE_ICON, 0, 0,
                                           LR_LOADFROMFILE | LR_DEFAULTSIZE | LR_SHARED));
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = className.c_str();
  RegisterClassExW(&wc);
}

void DecideInstallDir() {
  std::string version;
  std::string location;
  engine::StateLock lock(engine::StateMutex());
  if (sys::ReadInstalledCopy(version, location)) {
    engine::installButton->label = text::kReinstall;
    engine::installDir = location;
    engine::installedVersion = version;
    return;
  }
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  engine::installDir = win::WideToUtf8(std::wstring(appData) + L"\\Veldan\\VERezazi2025\\");
}

void ApplyDwmAttributes(HWND window) {
  HMODULE dwm = LoadSystemDwmapi();
  if (dwm == nullptr) return;
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  using ExtendFrame = HRESULT(WINAPI*)(HWND, const MARGINS*);
  using IsComposition = HRESULT(WINAPI*)(BOOL*);
  const auto setAttribute = reinterpret_cast<SetAttribute>(
      reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
  const auto extendFrame = reinterpret_cast<ExtendFrame>(
      reinterpret_cast<void*>(GetProcAddress(dwm, "DwmExtendFrameIntoClientArea")));
  const auto isComposition = reinterpret_cast<IsComposition>(
      reinterpret_cast<void*>(GetProcAddress(dwm, "DwmIsCompositionEnabled")));
  BOOL enabled = FALSE;
  if (isComposition) isComposition(&enabled);
  if (enabled && extendFrame) {
    const MARGINS margins{1, 1, 1, 1};
    extendFrame(window, &margins);
  }
  if (setAttribute) {
    const DWORD round = 2;                           // DWMWCP_ROUND
    setAttribute(window, 33, &round, sizeof round);  // DWMWA_WINDOW_CORNER_PREFERENCE
  }
  FreeLibrary(dwm);
}

}  // namespace

HMODULE LoadSystemDwmapi() { return win::LoadSystemDll(L"dwmapi.dll"); }

void ApplyRoundedRegion(HWND window, int width, int height) {
  const int corner = Scaled(engine::dpiScale, kCornerEllipse);
  SetWindowRgn(window, CreateRoundRectRgn(0, 0, width + 1, height + 1, corner, corner), TRUE);
}

int RunInstaller(HINSTANCE instance, int showCommand) {
  net::SeedRandom(static_cast<std::uint32_t>(std::time(nullptr)));
  SetProcessDPIAware();
  // Without GDI+ nothing can be drawn: say so plainly and stop.
  const GdiplusSession gdiplus;
  if (!gdiplus.started()) {
    engine::ShowMessageBox(text::kGdiplusMissing, text::kStartupErrorCaption, MB_ICONERROR);
    return 1;
  }
  logoImage = LoadLogo(instance);
  RegisterWindowClass(instance);

  engine::dpiScale =
      static_cast<float>(GetDeviceCaps(win::WindowDc(nullptr).get(), LOGPIXELSX)) / 96.0f;
  const WindowLayout layout = ComputeLayout(engine::dpiScale);

  const HWND window = CreateWindowExW(
      WS_EX_APPWINDOW, win::Utf8ToWide(text::kWindowClass).c_str(),
      win::Utf8ToWide(text::kWindowTitle).c_str(), WS_POPUP | WS_VISIBLE | WS_MINIMIZEBOX,
      CenteredOrigin(GetSystemMetrics(SM_CXSCREEN), layout.width),
      CenteredOrigin(GetSystemMetrics(SM_CYSCREEN), layout.height), layout.width, layout.height,
      nullptr, nullptr, instance, nullptr);
  engine::mainWindow.store(window);
  if (window == nullptr) return 0;

  CreateWindowElements(layout);
  DecideInstallDir();
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  RECT rect{};
  GetWindowRect(window, &rect);
  ApplyRoundedRegion(window, rect.right - rect.left, rect.bottom - rect.top);
  ApplyDwmAttributes(window);
  if (HANDLE fetch = CreateThread(nullptr, 0, engine::StartupFetch, nullptr, 0, nullptr)) {
    CloseHandle(fetch);
  }

  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // Workers only touch elements under the state lock after a null check, so the elements can
  // go now even if a worker still runs; it ends with the process.
  DestroyWindowElements();
  return static_cast<int>(msg.wParam);
}

}  // namespace ui
