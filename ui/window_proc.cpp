// Input and commands of the installer window (everything but WM_PAINT).
#include <windows.h>

#include <dwmapi.h>
#include <gdiplus.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include "engine/engine_texts.h"
#include "engine/install_worker.h"
#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "system/install_dir.h"
#include "system/office_processes.h"
#include "system/text_encoding.h"
#include "ui/install_dir_choice.h"
#include "ui/layout.h"
#include "ui/ui_texts.h"
#include "ui/window.h"

namespace ui {
namespace {

using engine::StateLock;
using engine::StateMutex;

int T(float v) { return Scaled(engine::dpiScale, v); }

POINT CursorInClient(HWND window) {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  return point;
}

bool OnAgreementLink(HWND window, POINT point) {
  HDC dc = GetDC(window);
  bool onLink = false;
  {
    Gdiplus::Graphics graphics(dc);
    StateLock lock(StateMutex());
    onLink = engine::agreementCheckbox != nullptr &&
             engine::agreementCheckbox->HitTestLink(point.x, point.y, &graphics);
  }
  ReleaseDC(window, dc);
  return onLink;
}

void OpenWebsitePage(const char* path) {
  const std::wstring url = win::Utf8ToWide(std::string(TESSARO_WEBSITE_URL) + path);
  ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// New height and region; the top-left corner stays where it is.
void ResizeWindow(HWND window, int height) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  ApplyRoundedRegion(window, width, height);
}

void ToggleAdvancedPanel(HWND window) {
  engine::advancedExpanded = !engine::advancedExpanded;
  ResizeWindow(window, T(engine::advancedExpanded ? kWindowHeightExpanded : kWindowHeight));
  {
    StateLock lock(StateMutex());
    const WindowLayout layout = ComputeLayout(engine::dpiScale);
    engine::changeDirButton->visible = engine::advancedExpanded;
    engine::changeDirButton->bounds = layout.changeDirButton;
    engine::advancedButton->label = engine::advancedExpanded ? text::kCollapse : text::kAdvanced;
    engine::advancedButton->bounds.y = T(265);
  }
  engine::RequestRepaint();
}

// After a failed or refused start-up fetch the install button stays disabled for good; a click
// on it says why again. True when it did.
bool ExplainInstallUnavailable() {
  if (engine::startupFetchFailed.load()) {
    engine::ShowMessageBox(text::kNetworkErrorRestart, text::kNetworkErrorCaption, MB_ICONERROR);
    return true;
  }
  if (engine::manifestRejected.load()) {
    engine::ShowMessageBox(engine::text::kManifestUnverified, engine::text::kSecurityWarningCaption,
                           MB_ICONERROR);
    return true;
  }
  return false;
}

void InstallCommand(HWND window) {
  if (ExplainInstallUnavailable()) return;
  if (engine::installing.load()) return;
  if (!engine::manifestLoaded.load()) {
    engine::ShowMessageBox(text::kWaitForManifest, text::kHintCaption, MB_ICONINFORMATION);
    return;
  }
  if (engine::agreementCheckbox != nullptr && !engine::agreementCheckbox->checked) {
    engine::ShowMessageBox(text::kAcceptAgreementFirst, text::kHintCaption, MB_ICONWARNING);
    return;
  }
  if (sys::IsOfficeRunning()) {
    if (engine::ShowMessageBox(text::kOfficeRunning, text::kImportantCaption,
                               MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      return;
    }
    sys::CloseOfficeProcesses();
  }
  std::string dir;
  {
    StateLock lock(StateMutex());
    dir = engine::installDir;
  }
  if (!sys::CheckInstallDir(win::Utf8ToWide(dir))) {
    engine::ShowMessageBox(text::kInstallDirUnfit, text::kDirUnfitCaption, MB_ICONERROR);
    return;
  }
  engine::installing.exchange(true);
  {
    StateLock lock(StateMutex());
    engine::installButton->state = ElementState::Disabled;
    engine::changeDirButton->state = ElementState::Disabled;
    engine::agreementCheckbox->visible = false;
  }
  if (engine::advancedExpanded) {
    engine::advancedExpanded = false;
    ResizeWindow(window, T(kWindowHeight));
    StateLock lock(StateMutex());
    engine::changeDirButton->visible = false;
    engine::advancedButton->label = text::kAdvanced;
    engine::advancedButton->bounds.y = T(305) - T(40);
  }
  if (HANDLE worker = CreateThread(nullptr, 0, engine::InstallWorker, nullptr, 0, nullptr)) {
    CloseHandle(worker);
  }
}

void OpenStartDocument() {
  std::string dir;
  {
    StateLock lock(StateMutex());
    dir = engine::installDir;
  }
  const std::wstring path = win::Utf8ToWide(dir) + win::Utf8ToWide(text::kStartDocument);
  if (PathFileExistsW(path.c_str())) {
    ShellExecuteW(nullptr, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  } else {
    engine::ShowMessageBox(text::kStartDocumentMissing, text::kErrorCaption, MB_ICONERROR);
  }
}

void AgreementCommand(HWND window) {
  if (engine::agreementCheckbox == nullptr) return;
  if (OnAgreementLink(window, CursorInClient(window))) {
    OpenWebsitePage(text::kAgreementPath);
  } else {
    StateLock lock(StateMutex());
    engine::agreementCheckbox->checked = !engine::agreementCheckbox->checked;
  }
  engine::RequestRepaint();
}

void RunCommand(HWND window, std::int32_t id) {
  switch (id) {
    case kCloseButtonId:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case kInstallButtonId:
      InstallCommand(window);
      break;
    case kChangeDirButtonId:
      if (!engine::installing.load()) ChooseInstallDir(window);
      break;
    case kAdvancedButtonId:
      ToggleAdvancedPanel(window);
      break;
    case kEnterOfficeButtonId:
      OpenStartDocument();
      break;
    case kAgreementCheckboxId:
      AgreementCommand(window);
      break;
    case kVersionTagId:
      OpenWebsitePage(text::kChangeLogPath);
      break;
    default:
      break;
  }
}

LRESULT OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) == HTCLIENT) {
    const POINT point = CursorInClient(window);
    UiElement* hit = engine::ElementAt(point.x, point.y);
    bool hand = false;
    if (hit != nullptr) {
      hand = hit->id == kVersionTagId || hit->id == kChangeDirButtonId ||
             hit->id == kAdvancedButtonId ||
             (hit->id == kAgreementCheckboxId && OnAgreementLink(window, point));
    }
    if (hand) {
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    }
  }
  return DefWindowProcW(window, WM_SETCURSOR, wParam, lParam);
}

void OnMouseMove(HWND window, int x, int y) {
  if (!engine::mouseTracking) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    engine::mouseTracking = true;
  }
  bool changed = false;
  {
    StateLock lock(StateMutex());
    UiElement* hit = ui::ElementAt(engine::elements, x, y);
    for (UiElement* element : engine::elements) {
      if (element->state == ElementState::Pressed) continue;
      if (element == hit) {
        const ElementState target =
            (element->id == kInstallButtonId &&
             (engine::startupFetchFailed.load() || engine::manifestRejected.load()))
                ? ElementState::Disabled
                : ElementState::Hover;
        if (element->state != target) {
          element->state = target;
          changed = true;
        }
      } else if (element->state == ElementState::Hover) {
        element->state = ElementState::Normal;
        changed = true;
      }
    }
  }
  if (changed) engine::RequestRepaint();
}

void OnMouseLeave() {
  engine::mouseTracking = false;
  bool changed = false;
  {
    StateLock lock(StateMutex());
    for (UiElement* element : engine::elements) {
      if (element->state == ElementState::Hover) {
        element->state = ElementState::Normal;
        changed = true;
      }
    }
  }
  if (changed) engine::RequestRepaint();
}

void OnButtonDown(HWND window, int x, int y) {
  UiElement* hit = engine::ElementAt(x, y);
  if (hit == nullptr) return;
  if (hit->id == kInstallButtonId && ExplainInstallUnavailable()) return;
  {
    StateLock lock(StateMutex());
    hit->state = ElementState::Pressed;
  }
  engine::RequestRepaint();
  SetCapture(window);
}

void OnButtonUp(HWND window, int x, int y) {
  UiElement* pressed = nullptr;
  bool onIt = false;
  {
    StateLock lock(StateMutex());
    UiElement* hit = ui::ElementAt(engine::elements, x, y);
    for (UiElement* element : engine::elements) {
      if (element->state == ElementState::Pressed) pressed = element;
    }
    if (pressed == nullptr) return;
    onIt = pressed == hit;
    pressed->state = onIt ? ElementState::Hover : ElementState::Normal;
  }
  ReleaseCapture();
  engine::RequestRepaint();
  if (onIt) RunCommand(window, pressed->id);
}

}  // namespace

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (HMODULE dwm = LoadSystemDwmapi()) {
        using ExtendFrame = HRESULT(WINAPI*)(HWND, const MARGINS*);
        if (const auto extend = reinterpret_cast<ExtendFrame>(
                reinterpret_cast<void*>(GetProcAddress(dwm, "DwmExtendFrameIntoClientArea")))) {
          const MARGINS all{-1, -1, -1, -1};
          extend(window, &all);
        }
        FreeLibrary(dwm);
      }
      return 0;
    case WM_DESTROY:
      engine::quitRequested.exchange(true);
      PostQuitMessage(0);
      return 0;
    case WM_PAINT:
      PaintWindow(window);
      return 0;
    case WM_SETCURSOR:
      return OnSetCursor(window, wParam, lParam);
    case WM_NCHITTEST: {
      const LRESULT hit = DefWindowProcW(window, message, wParam, lParam);
      if (hit != HTCLIENT) return hit;
      POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(window, &point);
      return engine::ElementAt(point.x, point.y) != nullptr ? HTCLIENT : HTCAPTION;
    }
    case WM_MOUSEMOVE:
      OnMouseMove(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONDOWN:
      OnButtonDown(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp(window, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
