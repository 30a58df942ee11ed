// Input and commands of the installer window (everything but WM_PAINT): the mouse, the keyboard
// and screen readers. All on the window thread, which alone touches the elements; the model's
// texts are read under its lock.
#include <windows.h>

#include "ui/window_proc.h"

#include <gdiplus.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "core/layout.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "system/install_dir.h"
#include "system/office_processes.h"
#include "ui/dwm.h"
#include "ui/element_drawing.h"
#include "ui/install_dir_choice.h"
#include "ui/installer_window.h"
#include "ui/paint.h"
#include "ui/window.h"
#include "ui/window_screen.h"
#include "win/accessible.h"
#include "win/handles.h"
#include "win/open_as_user.h"
#include "win/run_log.h"
#include "win/text_encoding.h"

namespace ui {
namespace {

InstallerWindow& WindowOf(HWND window) { return *InstallerWindow::Of(window); }

core::ButtonElement* Button(HWND window, std::int32_t id) {
  return WindowOf(window).Find<core::ButtonElement>(id);
}

core::CheckboxElement* Agreement(HWND window) {
  return WindowOf(window).Find<core::CheckboxElement>(core::kAgreementCheckboxId);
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
  const core::CheckboxElement* agreement = Agreement(window);
  if (agreement == nullptr) return false;
  const win::WindowDc dc(window);
  Gdiplus::Graphics graphics(dc.get());
  return OnCheckboxLink(*agreement, point.x, point.y, graphics, WindowOf(window));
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
  InstallerWindow& w = WindowOf(window);
  w.advancedExpanded = expanded;
  const core::WindowLayout& layout = w.layout();
  ResizeWindow(window, expanded ? layout.heightExpanded : layout.height);
  core::ButtonElement* changeDir = Button(window, core::kChangeDirButtonId);
  core::ButtonElement* advanced = Button(window, core::kAdvancedButtonId);
  changeDir->visible = expanded;
  changeDir->bounds = layout.changeDirButton;
  advanced->label = expanded ? core::text::kCollapse : core::text::kAdvanced;
  advanced->bounds.y = layout.advancedButton.y;
}

void ToggleAdvancedPanel(HWND window) {
  SetAdvancedPanel(window, !WindowOf(window).advancedExpanded);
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
  Button(window, core::kInstallButtonId)->state = core::ElementState::Disabled;
  Button(window, core::kChangeDirButtonId)->state = core::ElementState::Disabled;
  Agreement(window)->visible = false;
  InstallerWindow& w = WindowOf(window);
  if (w.advancedExpanded) {
    SetAdvancedPanel(window, false);
    // The product places the link 40 above the closed window's bottom here (a pixel from its
    // start-up place at some scales); with larger text the layout's place holds.
    if (w.scales().text == w.scales().display) {
      Button(window, core::kAdvancedButtonId)->bounds.y = w.Px(core::kWindowHeight) - w.Px(40);
    }
  }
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
  if (Agreement(window) != nullptr && !Agreement(window)->checked) {
    engine::ShowMessageBox(state, core::text::kAcceptAgreementFirst, core::text::kHintCaption,
                           MB_ICONWARNING);
    return;
  }
  if (sys::IsOfficeRunning()) {
    sys::LogOfficeProcesses();
    if (engine::ShowMessageBox(state, core::text::kOfficeRunning, core::text::kImportantCaption,
                               MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
      return;
    }
    // Waits for them to be gone: their files are free only then.
    static_cast<void>(sys::CloseOfficeProcesses());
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

void ToggleAgreement(HWND window) {
  core::CheckboxElement* agreement = Agreement(window);
  if (agreement == nullptr) return;
  agreement->checked = !agreement->checked;
  PaintNow(window);
}

// What a click, Enter, Space or a screen reader's default action does to the control with the
// id (kAgreementLinkId: the agreement's link text).
void RunCommand(HWND window, std::int32_t id) {
  switch (id) {
    case core::kCloseButtonId:
      PostMessageW(window, WM_CLOSE, 0, 0);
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
      ToggleAgreement(window);
      break;
    case core::kAgreementLinkId:
      OpenWebsitePage(core::text::kAgreementPath);
      break;
    case core::kVersionTagId:
      OpenWebsitePage(core::text::kChangeLogPath);
      break;
    default:
      break;
  }
}

// A click on the agreement: on its link text the page opens, anywhere else the tick changes.
void ClickCommand(HWND window, std::int32_t id) {
  if (id == core::kAgreementCheckboxId && OnAgreementLink(window, CursorInClient(window))) {
    id = core::kAgreementLinkId;
  }
  RunCommand(window, id);
}

LRESULT OnSetCursor(HWND window, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(lParam) == HTCLIENT) {
    const POINT point = CursorInClient(window);
    const core::UiElement* hit = WindowOf(window).ElementAt(point.x, point.y);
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

// A disabled element keeps its look under the pointer: it cannot be used, so it does not light
// up as if it could.
void OnMouseMove(HWND window, int x, int y) {
  InstallerWindow& w = WindowOf(window);
  if (!w.mouseTracking) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    w.mouseTracking = true;
  }
  bool changed = false;
  const core::UiElement* hit = w.ElementAt(x, y);
  for (const auto& element : w.elements()) {
    if (element->state == core::ElementState::Pressed || !element->Enabled()) continue;
    const core::ElementState target =
        element.get() == hit ? core::ElementState::Hover : core::ElementState::Normal;
    if (element->state != target) {
      element->state = target;
      changed = true;
    }
  }
  if (changed) PaintNow(window);
}

void OnMouseLeave(HWND window) {
  InstallerWindow& w = WindowOf(window);
  w.mouseTracking = false;
  bool changed = false;
  for (const auto& element : w.elements()) {
    if (element->state == core::ElementState::Hover) {
      element->state = core::ElementState::Normal;
      changed = true;
    }
  }
  if (changed) PaintNow(window);
}

// A press on a disabled element shows no pressed look; its command still runs on release, to
// say why it cannot be used now (the install button while the manifest is on its way).
void OnButtonDown(HWND window, int x, int y) {
  InstallerWindow& w = WindowOf(window);
  core::UiElement* hit = w.ElementAt(x, y);
  if (hit == nullptr) return;
  if (hit->id == core::kInstallButtonId && ExplainInstallUnavailable(StateOf(window))) return;
  w.pressed = hit;
  if (hit->Enabled()) hit->state = core::ElementState::Pressed;
  PaintNow(window);
  SetCapture(window);
}

void OnButtonUp(HWND window, int x, int y) {
  InstallerWindow& w = WindowOf(window);
  core::UiElement* pressed = w.pressed;
  if (pressed == nullptr) return;
  w.pressed = nullptr;
  const bool onIt = pressed == w.ElementAt(x, y);
  if (pressed->Enabled()) {
    pressed->state = onIt ? core::ElementState::Hover : core::ElementState::Normal;
  }
  ReleaseCapture();
  PaintNow(window);
  if (onIt) ClickCommand(window, pressed->id);
}

// Tab and Shift+Tab (and the arrow keys) move the focus; Enter and Space do what a click on
// the focused control does; Esc does what the close button does.
void OnKeyDown(HWND window, WPARAM key, LPARAM flags) {
  InstallerWindow& w = WindowOf(window);
  const bool repeated = (flags & (1 << 30)) != 0;
  switch (key) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: {
      const bool backwards =
          key == VK_LEFT || key == VK_UP || (key == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
      w.SetFocusVisible(true);
      w.Focus(core::NextFocus(core::FocusOrder(w.elements()), w.focused(), backwards));
      break;
    }
    case VK_RETURN:
    case VK_SPACE:
      // Held down it would run the command again and again (a second install box).
      if (repeated) break;
      w.SetFocusVisible(true);
      if (w.focused() != 0) RunCommand(window, w.focused());
      break;
    case VK_ESCAPE:
      if (!repeated) RunCommand(window, core::kCloseButtonId);
      break;
    default:
      break;
  }
}

// A screen reader's default action, posted so that its call has returned before any box.
void OnActivate(HWND window, std::int32_t id) {
  const std::vector<std::int32_t> order = core::FocusOrder(WindowOf(window).elements());
  if (std::find(order.begin(), order.end(), id) == order.end()) return;
  RunCommand(window, id);
}

}  // namespace

LRESULT CALLBACK InstallerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  InstallerWindow* w = InstallerWindow::Of(window);
  if (w == nullptr) {  // before the window object is attached, and after it is gone
    if (message == WM_CREATE) {
      dwm::ExtendFrame(window, -1);
      return 0;
    }
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
  }
  switch (message) {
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
      return w->ElementAt(point.x, point.y) != nullptr ? HTCLIENT : HTCAPTION;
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
    case WM_KEYDOWN:
      OnKeyDown(window, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The ring shows only while the window has the keyboard; a screen reader hears where
      // the focus is as the window gets it back (after a box, from another window).
      if (message == WM_SETFOCUS) w->accessible().AnnounceFocus();
      if (w->focused() != 0) PaintNow(window);
      return 0;
    case WM_UPDATEUISTATE:
      // Windows' own "show focus" from the keyboard (Alt, or the setting to always show it).
      if (HIWORD(wParam) & UISF_HIDEFOCUS) {
        if (LOWORD(wParam) == UIS_CLEAR) w->SetFocusVisible(true);
        if (LOWORD(wParam) == UIS_SET) w->SetFocusVisible(false);
      }
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_GETOBJECT: {
      LRESULT answer = 0;
      if (w->accessible().Answer(wParam, lParam, &answer)) return answer;
      return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_SETTINGCHANGE:
      if (wParam == SPI_SETHIGHCONTRAST) w->SetHighContrast(win::HighContrastIsOn());
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_SYSCOLORCHANGE:
      w->FollowSystemColours();
      return 0;
    case kActivateMessage:
      OnActivate(window, static_cast<std::int32_t>(wParam));
      return 0;
    case kScreenMessage:
      return HandleScreenMessage(window, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace ui
