// What the engine changes on screen, as operations that the window carries out on its own
// thread (ui/window_screen.cpp): the engine never touches an element. Each returns after its
// change is painted, so what the user sees follows the order of the calls, before the caller's
// next step. With no window (none set, or closed) each does nothing.
#pragma once
#include <string>

namespace engine {

class Screen {
 public:
  virtual ~Screen() = default;

  // text (UTF-8) on the status line, also when it is the text already there.
  virtual void ShowStatus(const std::string& text) = 0;
  // The progress bar at percent (hidden from 100 on); while installing, the controls that only
  // make sense before an install go. Painted only when something on screen changes.
  virtual void ShowProgress(int percent) = 0;
  // After a failed run: the install and change-directory buttons back, enabled.
  virtual void ShowIdleControls() = 0;
  // After a completed run: the "进入Office" button in place of the install controls.
  virtual void ShowFinishedControls() = 0;
  // What a fetched manifest offers: the version tag when it names a version, and the install
  // button's label. Painted by the next operation.
  virtual void ShowOffer(bool versionTagShown, const char* installLabel) = 0;
  // The install button enabled, and the whole window painted again.
  virtual void EnableInstall() = 0;
  // The whole window painted again (the model's texts changed).
  virtual void ShowAll() = 0;
};

}  // namespace engine
