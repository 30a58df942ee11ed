/*
 * Implements the recording screen and the message-box recorder. RecordingScreen keeps every engine
 * call under one mutex, so threads may call it while tests read it. MessageBoxRecorder installs
 * RecordBox as the engine's message-box hook. The hook fills a file-wide list and returns a preset
 * answer, and both are guarded by boxMutex. Because the list and answer are shared and the
 * destructor clears the hook, one recorder should live at a time.
 */
#include "engine_support.h"

#include "engine/message_box.h"

namespace testing_support {
namespace {

// Shared by every recorder, and cleared by each one's constructor.
std::mutex boxMutex;
std::vector<RecordedBox> recordedBoxes;
int boxAnswer = IDOK;

// Runs on whichever thread shows a box. It records the box and returns the preset answer without
// showing anything.
int RecordBox(const std::string& text, const std::string& caption, unsigned flags) {
  std::lock_guard<std::mutex> lock(boxMutex);
  recordedBoxes.push_back({text, caption, flags});
  return boxAnswer;
}

}  // namespace

void RecordingScreen::ShowStatus(const std::string& text) {
  // The hook is copied under the lock and called after it is released. The hook may then call the
  // getters, which would deadlock on the non-recursive mutex otherwise.
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = text;
    // A text equal to the last one is not appended, so "A", "A", "B" records A, B. status_ always
    // keeps the latest text.
    if (statuses_.empty() || statuses_.back() != text) statuses_.push_back(text);
    hook = onStatus_;
  }
  if (hook) hook(text);
}

void RecordingScreen::ShowProgress(int percent) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Collapses consecutive repeats in the same way.
  if (progress_.empty() || progress_.back() != percent) progress_.push_back(percent);
}

void RecordingScreen::ShowIdleControls() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++idleControlsShown_;
  // The install controls coming back also enables install.
  installEnabled_ = true;
}

void RecordingScreen::ShowFinishedControls() {
  std::lock_guard<std::mutex> lock(mutex_);
  finishedControlsShown_ = true;
}

void RecordingScreen::ShowOffer(bool versionTagShown, const char* installLabel) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Sticky: once any call shows the tag, it stays true.
  versionTagShown_ = versionTagShown_ || versionTagShown;
  installLabel_ = installLabel;
}

void RecordingScreen::EnableInstall() {
  std::lock_guard<std::mutex> lock(mutex_);
  installEnabled_ = true;
}

// Records nothing.
void RecordingScreen::ShowAll() {}

std::string RecordingScreen::status() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}
std::vector<std::string> RecordingScreen::statuses() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statuses_;
}
std::vector<int> RecordingScreen::progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}
std::string RecordingScreen::installLabel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return installLabel_;
}
bool RecordingScreen::installEnabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return installEnabled_;
}
bool RecordingScreen::versionTagShown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return versionTagShown_;
}
int RecordingScreen::idleControlsShown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return idleControlsShown_;
}
bool RecordingScreen::finishedControlsShown() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finishedControlsShown_;
}
void RecordingScreen::OnStatus(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  onStatus_ = std::move(hook);
}

// Clears earlier boxes and sets the answer before installing the hook, all under the box lock.
MessageBoxRecorder::MessageBoxRecorder(int answer) {
  std::lock_guard<std::mutex> lock(boxMutex);
  recordedBoxes.clear();
  boxAnswer = answer;
  engine::SetMessageBoxHookForTesting(RecordBox);
}

// Removes the hook but keeps the recorded boxes until the next recorder clears them.
MessageBoxRecorder::~MessageBoxRecorder() { engine::SetMessageBoxHookForTesting(nullptr); }

std::vector<RecordedBox> MessageBoxRecorder::boxes() const {
  std::lock_guard<std::mutex> lock(boxMutex);
  return recordedBoxes;
}

}  // namespace testing_support
