/*
 * Holds the state the threads share: the atomic flags, the one model with its mutex (both built on
 * first use), and the current screen, which falls back to a screen that shows nothing until
 * SetScreen names one. SetStatusText writes the model under the lock, logs the text, then asks the
 * screen to show it.
 */
#include "engine/installer_state.h"

#include "core/texts.h"
#include "engine/run_log.h"
#include "engine/screen.h"

namespace engine {

std::atomic<HWND> mainWindow{nullptr};
std::atomic<bool> quitRequested{false};
std::atomic<Phase> phase{Phase::Fetching};
std::atomic<bool> silentRun{false};
std::atomic<core::RunEnd> runEnd{core::RunEnd::None};
std::atomic<bool> runWarned{false};
std::atomic<bool> restartRequested{false};

InstallerModel& Model() {
  static InstallerModel model;
  return model;
}

std::mutex& ModelMutex() {
  static std::mutex mutex;
  return mutex;
}

// The copy is taken under the lock, so the window paints without holding it.
ModelTexts TextsToDraw() {
  ModelLock lock(ModelMutex());
  const InstallerModel& m = Model();
  return {m.statusText, m.productName, m.installDir, m.offeredVersion, m.installedVersion};
}

namespace {

// Before the window exists and after it is gone, what the engine shows goes nowhere.
class NoScreen final : public Screen {
 public:
  void ShowStatus() override {}
  void ShowProgress(int) override {}
  void ShowIdleControls() override {}
  void ShowFinishedControls() override {}
  void ShowOffer(bool, const char*) override {}
  void EnableInstall() override {}
  void ShowAll() override {}
};

std::atomic<Screen*> currentScreen{nullptr};

}  // namespace

void SetScreen(Screen* screen) { currentScreen.store(screen); }

Screen& CurrentScreen() {
  static NoScreen none;
  Screen* screen = currentScreen.load();
  return screen != nullptr ? *screen : none;
}

// A handle that was set may outlive its window, so IsWindow is checked too.
bool WindowAlive() {
  const HWND window = mainWindow.load();
  return window != nullptr && IsWindow(window);
}

void SetStatusText(const std::string& text) {
  {
    ModelLock lock(ModelMutex());
    Model().statusText = text;
  }
  LogLine(core::text::kLogStatus, text);
  CurrentScreen().ShowStatus();
}

void SetProgress(int percent) { CurrentScreen().ShowProgress(percent); }

void RestoreIdleControls() {
  phase.store(Phase::Ready);
  CurrentScreen().ShowIdleControls();
}

}  // namespace engine
