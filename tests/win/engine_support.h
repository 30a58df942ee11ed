// What the engine's tests put in place of the window: a screen that records each operation, and
// message boxes recorded through the engine's hook. No window, no message loop.
#pragma once
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "engine/screen.h"

namespace testing_support {

// Records what the engine asks of the screen, and keeps what the window would show after it.
// The calls may come from any thread; read it after they are done.
class RecordingScreen final : public engine::Screen {
 public:
  void ShowStatus(const std::string& text) override;
  void ShowProgress(int percent) override;
  void ShowIdleControls() override;
  void ShowFinishedControls() override;
  void ShowOffer(bool versionTagShown, const char* installLabel) override;
  void EnableInstall() override;
  void ShowAll() override;

  std::string status() const;                 // the status line ("" before any text)
  std::vector<std::string> statuses() const;  // each text in order, a repeat of the one before once
  std::vector<int> progress() const;  // each value in order, a repeat of the one before once
  std::string installLabel() const;   // as the window starts: "立即安装"
  bool installEnabled() const;        // as the window starts: disabled
  bool versionTagShown() const;
  int idleControlsShown() const;       // how often the install controls came back
  bool finishedControlsShown() const;  // "进入Office" in place of the install controls
  // Runs on the caller's thread after each status text (as a window's paint would see it).
  void OnStatus(std::function<void(const std::string&)> hook);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> statuses_;
  std::string status_;
  std::vector<int> progress_;
  std::string installLabel_ = "立即安装";
  bool installEnabled_ = false;
  bool versionTagShown_ = false;
  int idleControlsShown_ = 0;
  bool finishedControlsShown_ = false;
  std::function<void(const std::string&)> onStatus_;
};

struct RecordedBox {
  std::string text;
  std::string caption;
  unsigned flags;
};

// Records every message box of the scope and answers with answer (IDOK by default).
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(int answer = IDOK);
  ~MessageBoxRecorder();
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;  // the hook is removed once
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;
  std::vector<RecordedBox> boxes() const;
};

}  // namespace testing_support
