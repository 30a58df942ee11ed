// The engine's screen operations, carried out on the window thread: a worker's call is sent to
// the window as kScreenMessage and returns once the window has changed its elements and painted
// the change. Only the window thread ever touches an element.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/layout.h"
#include "engine/engine_state.h"
#include "engine/screen.h"

namespace ui {

class InstallerWindow;

inline constexpr UINT kScreenMessage = WM_APP + 1;

// The screen of one window, attached to its InstallerWindow for its life; the window procedure
// finds it there. Made after the window object, destroyed before it.
class WindowScreen final : public engine::Screen {
 public:
  WindowScreen(engine::EngineState& state, HWND window);
  ~WindowScreen() override;
  WindowScreen(const WindowScreen&) = delete;  // attached to one window by address
  WindowScreen& operator=(const WindowScreen&) = delete;

  void ShowStatus(const std::string& text) override;
  void ShowProgress(int percent) override;
  void ShowIdleControls() override;
  void ShowFinishedControls() override;
  void ShowOffer(bool versionTagShown, const char* installLabel) override;
  void EnableInstall() override;
  void ShowAll() override;

  engine::EngineState& state() const { return state_; }
  // The status line's text as last shown (also when the window was gone by then).
  std::string StatusText() const;
  // Window thread: carries out the operation that a kScreenMessage names.
  LRESULT Carry(WPARAM operation, LPARAM argument);

 private:
  void Send(WPARAM operation, LPARAM argument = 0);
  void Progress(InstallerWindow& window, int percent);
  void IdleControls(InstallerWindow& window);

  engine::EngineState& state_;
  const HWND window_;
  mutable std::mutex statusMutex_;
  std::string status_;
  // What the progress bar shows, as the window thread last set it (-1: not known), and whether
  // the pre-install controls are hidden. A worker reports progress for every file but the value
  // moves only every few files: it reads these to skip the round trip to the window thread when
  // nothing on screen would change.
  std::atomic<int> shownPercent_{-1};
  std::atomic<bool> preInstallHidden_{false};
};

// The screen attached to window; null when none is.
WindowScreen* ScreenOf(HWND window);

// The window procedure's part: the attached screen carries out the operation.
LRESULT HandleScreenMessage(HWND window, WPARAM operation, LPARAM argument);

// The status line with a margin for the text's anti-aliased edge, inside the border: all that
// a new status text changes.
RECT StatusLineArea(const core::WindowLayout& layout);

// Paints the area of the window now (null: all of it); window thread only.
void PaintNow(HWND window, const RECT* area = nullptr);

}  // namespace ui
