// Input and commands of the installer window (everything but WM_PAINT). All on the window
// thread, which alone touches the elements; the model's texts are read under its lock.
#include <windows.h>

#include "ui/window_proc.h"

#include <gdiplus.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include "core/layout.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "system/install_dir.h"
#include "system/office_processes.h"
#include "ui/dwm.h"
#include "ui/element_drawing.h"
#include "ui/elements.h"
#include "ui/install_dir_choice.h"
#include "win/open_as_user.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace ui {
namespace {

bool mouseTracking = false;

core::ButtonElement* Button(std::int32_t id) { return Find<core::ButtonElement>(id); }

core::CheckboxElement* Agreement() {
  return Find<core::CheckboxElement>(core::kAgreementCheckboxId);
}

// The state of the installer that window shows (its screen is attached before it is shown).
engine::EngineState& StateOf(HWND window) { return ScreenOf(window)->state(); }

POINT CursorInClient(HWND window) {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(window, &point);
  return point;
}

bool OnAgreementLink(HWND window, POINT point) {
  const core::CheckboxElement* agreement = Agreement();
  if (agreement == nullptr) return false;
  const win::WindowDc dc(window);
  Gdiplus::Graphics graphics(dc.get());
  return OnCheckboxLink(*agreement, point.x, point.y, graphics);
}

void OpenWebsitePage(const char* path) {
  const std::wstring url = win::Utf8ToWide(std::string(TESSARO_WEBSITE_URL) + path);
  win::OpenAsDesktopUser(url);
}

// New height and region; the top-left corner stays where it is.
void ResizeWindow(HWND window, int height) {
  RECT rect{};
  GetWindowRect(window, &rect);
  const int width = rect.right - rect.left;
  SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  ApplyRoundedRegion(window, width, height);
}

// The advanced panel (the install path and its change button) shown or not, the window's
// height with it; painted by the caller.
void SetAdvancedPanel(HWND window, bool expanded) {
  advancedExpanded = expanded;
  ResizeWindow(window, ScaledPx(expanded ? core::kWindowHeightExpanded : core::kWindowHeight));
  const core::WindowLayout layout = core::ComputeLayout(dpiScale);
  core::ButtonElement* changeDir = Button(core::kChangeDirButtonId);
  core::ButtonElement* advanced = Button(core::kAdvancedButtonId);
  changeDir->visible = expanded;
  changeDir->bounds = layout.changeDirButton;
  advanced->label = expanded ? core::text::kCollapse : core::text::kAdvanced;
  advanced->bounds.y = ScaledPx(265);
}

void ToggleAdvancedPanel(HWND window) {
  SetAdvancedPanel(window, !advancedExpanded);
  PaintNow(window);
}

// After a failed or refused start-up fetch the install button stays disabled for good; a click
// on it says why again. True when it did.
bool ExplainInstallUnavailable(engine::EngineState& state) {
  if (state.phase.load() == engine::Phase::Unreachable) {
    engine::ShowMessageBox(state, core::text::kNetworkErrorRestart,
                           core::text::kNetworkErrorCaption, MB_ICONERROR);
    return true;
  }
  if (state.phase.load() == engine::Phase::Rejected) {
    std::string text;
    {
      engine::ModelLock lock(state.modelMutex);
      text = state.model.refusalText;
    }
    engine::ShowMessageBox(state, text.empty() ? core::text::kManifestUnverified : text,
                           core::text::kSecurityWarningCaption, MB_ICONERROR);
    return true;
  }
  return false;
}

}  // namespace

void ShowInstallBegun(HWND window) {
  Button(core::kInstallButtonId)->state = core::ElementState::Disabled;
  Button(core::kChangeDirButtonId)->state = core::ElementState::Disabled;
  Agreement()->visible = false;
  if (advancedExpanded) SetAdvancedPanel(window, false);
  // Shown before the first step: a status text repaints only its own line, and the first
  // progress value may be seconds away behind a large file's check.
  PaintNow(window);
}

namespace {

void InstallCommand(HWND window) {
  engine::EngineState& state = StateOf(window);
  if (ExplainInstallUnavailable(state)) return;
  const engine::Phase now = state.phase.load();
  if (now == engine::Phase::Installing) return;
  if (now != engine::Phase::Ready && now != engine::Phase::Finished) {
    engine::ShowMessageBox(state, core::text::kWaitForManifest, core::text::kHintCaption,
                           MB_ICONINFORMATION);
    return;
  }
  if (Agreement() != nullptr && !Agreement()->checked) {
    engine::ShowMessageBox(state, core::text::kAcceptAgreementFirst, core::text::kHintCaption,
                           MB_ICONWARNING);
    return;
  }
  if (sys::IsOfficeRunning()) {
    if (engine::ShowMessageBox(state, core::text::kOfficeRunning, core::text::kImportantCaption,
                               MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      return;
    }
    sys::CloseOfficeProcesses();
  }
  if (!sys::CheckInstallDir(win::Utf8ToWide(state.InstallDir()))) {
    engine::ShowMessageBox(state, core::text::kInstallDirUnfit, core::text::kDirUnfitCaption,
                           MB_ICONERROR);
    return;
  }
  state.phase.store(engine::Phase::Installing);
  ShowInstallBegun(window);
  // No thread, no run: as after a failed one, the buttons come back.
  if (!state.StartInstall()) state.RestoreIdleControls();
}

void OpenStartDocument(HWND window) {
  engine::EngineState& state = StateOf(window);
  const std::wstring path =
      win::Utf8ToWide(state.InstallDir()) + win::Utf8ToWide(core::text::kStartDocument);
  if (PathFileExistsW(path.c_str())) {
    win::OpenAsDesktopUser(path);
  } else {
    engine::ShowMessageBox(state, core::text::kStartDocumentMissing, core::text::kErrorCaption,
                           MB_ICONERROR);
  }
}

void AgreementCommand(HWND window) {
  core::CheckboxElement* agreement = Agreement();
  if (agreement == nullptr) return;
  if (OnAgreementLink(window, CursorInClient(window))) {
    OpenWebsitePage(core::text::kAgreementPath);
  } else {
    agreement->checked = !agreement->checked;
  }
  PaintNow(window);
}

void RunCommand(HWND window, std::int32_t id) {
  switch (id) {
    case core::kCloseButtonId:
      PostMessageA(window, WM_CLOSE, 0, 0);
      break;
    case core::kInstallButtonId:
      InstallCommand(window);
      break;
    case core::kChangeDirButtonId:
      if (!StateOf(window).Installing()) ChooseInstallDir(window);
      break;
    case core::kAdvancedButtonId:
      ToggleAdvancedPanel(window);
      break;
    case core::kEnterOfficeButtonId:
      OpenStartDocument(window);
      break;
    case core::kAgreementCheckboxId:
      AgreementCommand(window);
      break;
    case core::kVersionTagId:
      OpenWebsitePage(core::text::kChangeLogPath);
      break;
    default:
      break;
  }
}

LRESULT OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) == HTCLIENT) {
    const POINT point = CursorInClient(window);
    const core::UiElement* hit = ElementAt(point.x, point.y);
    bool hand = false;
    if (hit != nullptr) {
      hand = hit->id == core::kVersionTagId || hit->id == core::kChangeDirButtonId ||
             hit->id == core::kAdvancedButtonId ||
             (hit->id == core::kAgreementCheckboxId && OnAgreementLink(window, point));
    }
    if (hand) {
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      return TRUE;
    }
  }
  return DefWindowProcW(window, WM_SETCURSOR, wParam, lParam);
}

void OnMouseMove(HWND window, int x, int y) {
  if (!mouseTracking) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    mouseTracking = true;
  }
  bool changed = false;
  const core::UiElement* hit = ElementAt(x, y);
  for (const auto& element : Elements()) {
    if (element->state == core::ElementState::Pressed) continue;
    if (element.get() == hit) {
      const engine::Phase phase = StateOf(window).phase.load();
      const core::ElementState target =
          (element->id == core::kInstallButtonId &&
           (phase == engine::Phase::Unreachable || phase == engine::Phase::Rejected))
              ? core::ElementState::Disabled
              : core::ElementState::Hover;
      if (element->state != target) {
        element->state = target;
        changed = true;
      }
    } else if (element->state == core::ElementState::Hover) {
      element->state = core::ElementState::Normal;
      changed = true;
    }
  }
  if (changed) PaintNow(window);
}

void OnMouseLeave(HWND window) {
  mouseTracking = false;
  bool changed = false;
  for (const auto& element : Elements()) {
    if (element->state == core::ElementState::Hover) {
      element->state = core::ElementState::Normal;
      changed = true;
    }
  }
  if (changed) PaintNow(window);
}

void OnButtonDown(HWND window, int x, int y) {
  core::UiElement* hit = ElementAt(x, y);
  if (hit == nullptr) return;
  if (hit->id == core::kInstallButtonId && ExplainInstallUnavailable(StateOf(window))) return;
  hit->state = core::ElementState::Pressed;
  PaintNow(window);
  SetCapture(window);
}

void OnButtonUp(HWND window, int x, int y) {
  core::UiElement* pressed = nullptr;
  for (const auto& element : Elements()) {
    if (element->state == core::ElementState::Pressed) pressed = element.get();
  }
  if (pressed == nullptr) return;
  const bool onIt = pressed == ElementAt(x, y);
  pressed->state = onIt ? core::ElementState::Hover : core::ElementState::Normal;
  ReleaseCapture();
  PaintNow(window);
  if (onIt) RunCommand(window, pressed->id);
}

}  // namespace

LRESULT CALLBACK InstallerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      dwm::ExtendFrame(window, -1);
      return 0;
    case WM_DESTROY:
      if (WindowScreen* screen = ScreenOf(window)) screen->state().quitRequested.store(true);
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
      return ElementAt(point.x, point.y) != nullptr ? HTCLIENT : HTCAPTION;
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
      OnMouseLeave(window);
      return 0;
    case kScreenMessage:
      return HandleScreenMessage(window, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
