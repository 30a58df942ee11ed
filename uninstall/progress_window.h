// The uninstaller's window while it works: its caption, one line that names the current step and
// a bar of the steps done, both read by screen readers (they hear each new step and the bar's
// value as it changes).
#pragma once
#include <windows.h>

#include <string>

#include "win/accessible.h"

namespace uninstall {

class ProgressWindow final : public win::AccessibleSource {
 public:
  explicit ProgressWindow(HINSTANCE instance);
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  ~ProgressWindow() override;

  // Shows the step's text, the bar at the step's place, and paints both before returning (the
  // work runs on this thread).
  void SetText(const std::wstring& text);
  // The bar full: every step has run.
  void Finish();
  HWND handle() const { return window_; }

  // win::AccessibleSource: the step's text, then the bar.
  HWND AccessibleWindow() const override { return window_; }
  long PartCount() const override { return 2; }
  win::AccessiblePart Part(long number) const override;
  long FocusedPart() const override { return 0; }
  long PartAt(POINT client) const override;
  void DoDefaultAction(long) override {}
  void TakeFocus(long) override {}

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Show();
  RECT TextArea() const;
  RECT BarArea() const;

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  int dpi_ = 96;
  std::wstring text_;
  int percent_ = 0;
  win::AccessibleServer accessible_{*this};
};

}  // namespace uninstall
