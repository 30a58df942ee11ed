// The window side of the ui tests: a real (hidden) window with the installer's screen attached,
// pumped on the test thread while a worker calls the screen.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_state.h"
#include "ui/installer_window.h"
#include "ui/window_screen.h"

namespace testing_support {

// A window with the installer's window object (its elements, at 96 dpi) and a screen that is
// state's for its life; destroyed at the end of the scope. Its paints record what they would
// draw.
class TestWindow {
 public:
  explicit TestWindow(engine::EngineState& state);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;  // one window, destroyed once
  TestWindow& operator=(const TestWindow&) = delete;
  HWND handle() const { return window_; }
  const ui::WindowScreen& screen() const { return *screen_; }
  // The window object, which outlives Destroy (its elements stay readable).
  ui::InstallerWindow& ui() const { return *ui_; }
  int paintCount() const;
  std::string paintedStatusText() const;  // the status text as the last paint saw it
  float paintedProgressValue() const;     // progressBar->progress as the last paint saw it
  void Destroy();

 private:
  engine::EngineState& state_;
  HWND window_ = nullptr;
  std::unique_ptr<ui::InstallerWindow> ui_;
  std::unique_ptr<ui::WindowScreen> screen_;
};

// Runs body on a new thread while this thread pumps messages (a worker's synchronous repaint
// needs the window thread); returns when the thread has ended.
void RunWorkerPumping(const std::function<void()>& body);

}  // namespace testing_support
