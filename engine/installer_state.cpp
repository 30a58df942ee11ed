#include "engine/installer_state.h"

#include <bit>
#include <cstdint>

#include "ui/layout.h"

namespace engine {

std::atomic<HWND> mainWindow{nullptr};
float dpiScale = 1.0f;
std::string statusText;
std::wstring productName = L"Tessaro";
std::string manifestText;
std::string offeredVersion;
std::string installedVersion;
std::string installDir;

std::vector<ui::UiElement*> elements;
ui::CloseButtonElement* closeButton = nullptr;
ui::ButtonElement* installButton = nullptr;
ui::CheckboxElement* agreementCheckbox = nullptr;
ui::ButtonElement* changeDirButton = nullptr;
ui::ButtonElement* advancedButton = nullptr;
ui::ButtonElement* enterOfficeButton = nullptr;
ui::ProgressBarElement* progressBar = nullptr;
ui::VersionTagElement* versionTag = nullptr;

std::atomic<bool> quitRequested{false};
std::atomic<bool> installing{false};
std::atomic<bool> manifestLoaded{false};
std::atomic<bool> startupFetchFailed{false};
std::atomic<bool> manifestRejected{false};

bool advancedExpanded = false;
bool mouseTracking = false;

std::recursive_mutex& StateMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

bool WindowAlive() {
  const HWND window = mainWindow.load();
  return window != nullptr && IsWindow(window);
}

namespace {

// The line a status text occupies, inside the border: all that a new status text changes.
RECT StatusLine() {
  const ui::WindowLayout l = ui::ComputeLayout(dpiScale);
  const int top = ui::Scaled(dpiScale, 255);
  return RECT{1, top - 2, l.width - 1, top + ui::Scaled(dpiScale, 20) + 2};
}

// The progress bar with a margin for its anti-aliased edge: all that a progress value changes.
RECT ProgressBarArea() {
  const ui::Bounds b = ui::ComputeLayout(dpiScale).progressBar;
  return RECT{b.x - 2, b.y - 2, b.x + b.width + 2, b.y + b.height + 2};
}

void Repaint(const RECT* area) {
  if (!WindowAlive()) return;
  const HWND window = mainWindow.load();
  InvalidateRect(window, area, FALSE);
  if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
    UpdateWindow(window);
  } else {
    // Wine's UpdateWindow does not wait for a window of another thread; a sent WM_PAINT is
    // handled by the window thread before this call returns, as the status order requires.
    SendMessageW(window, WM_PAINT, 0, 0);
  }
}

}  // namespace

void RequestRepaint() { Repaint(nullptr); }

void RequestStatusRepaint() {
  const RECT line = StatusLine();
  Repaint(&line);
}

void RequestProgressRepaint() {
  const RECT bar = ProgressBarArea();
  Repaint(&bar);
}

void SetStatusText(const std::string& text) {
  {
    StateLock lock(StateMutex());
    statusText = text;
  }
  RequestStatusRepaint();
}

void SetProgress(int percent) {
  bool changed = false;
  bool controlsHidden = false;
  {
    StateLock lock(StateMutex());
    if (progressBar == nullptr || !WindowAlive()) return;
    float fraction = static_cast<float>(percent) / 100.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    // Compared as stored bits: the x87 unit keeps the fresh quotient wider than a float.
    changed = progressBar->visible != (percent < 100) ||
              std::bit_cast<std::uint32_t>(progressBar->progress) !=
                  std::bit_cast<std::uint32_t>(fraction);
    progressBar->visible = percent < 100;
    progressBar->progress = fraction;
    if (installing.load()) {
      for (ui::UiElement* element :
           {static_cast<ui::UiElement*>(advancedButton), static_cast<ui::UiElement*>(installButton),
            static_cast<ui::UiElement*>(changeDirButton),
            static_cast<ui::UiElement*>(agreementCheckbox)}) {
        if (element == nullptr) continue;
        controlsHidden = controlsHidden || element->visible;
        element->visible = false;
      }
    }
  }
  // The check phase reports every file but the percentage moves only every few files; a value
  // already on screen needs no second paint. Hidden controls need the whole window.
  if (controlsHidden) {
    RequestRepaint();
  } else if (changed) {
    RequestProgressRepaint();
  }
}

ui::UiElement* ElementAt(int x, int y) {
  StateLock lock(StateMutex());
  return ui::ElementAt(elements, x, y);
}

void RestoreIdleControls() {
  installing.exchange(false);
  {
    StateLock lock(StateMutex());
    for (ui::ButtonElement* button : {installButton, changeDirButton}) {
      if (button == nullptr) continue;
      button->state = ui::ElementState::Normal;
      button->visible = true;
    }
  }
  RequestRepaint();
}

}  // namespace engine
