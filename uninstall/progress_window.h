// The uninstaller's window while it works: its caption and one line that names the current step.
#pragma once
#include <windows.h>

#include <string>

namespace uninstall {

class ProgressWindow {
 public:
  explicit ProgressWindow(HINSTANCE instance);
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  ~ProgressWindow();

  // Shows text and paints it before returning (the work runs on this thread).
  void SetText(const std::wstring& text);
  HWND handle() const { return window_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::wstring text_;
};

}  // namespace uninstall
