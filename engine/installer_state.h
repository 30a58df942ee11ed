// State shared by the window thread, the start-up fetch and the install worker.
//
// Hand-over: the model's texts are guarded by one plain mutex. Writers hold it only while they
// write, readers only while they read or copy; nobody holds it while waiting for another
// thread, and the window paints from a copy taken under it. The window's elements belong to the
// window thread alone: the engine changes what is on screen only through the screen operations
// (engine/screen.h), which the window carries out before they return. The shared flags are
// atomics and need no lock.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/switches.h"

namespace engine {

struct InstallerModel {
  std::string statusText;                 // UTF-8
  std::wstring productName = L"Tessaro";  // until the manifest names the product
  std::string manifestText;
  std::string offeredVersion;
  std::string installedVersion;
  std::string installDir;   // UTF-8; ends with "\" once an install has started
  std::string refusalText;  // why a fetched manifest was refused (the security box's text)
};

// The one model: read and write its fields under a ModelLock.
InstallerModel& Model();
std::mutex& ModelMutex();
using ModelLock = std::lock_guard<std::mutex>;

// What the window draws of the model, copied under the lock.
struct ModelTexts {
  std::string statusText;
  std::wstring productName;
  std::string installDir;
  std::string offeredVersion;
  std::string installedVersion;
};
ModelTexts TextsToDraw();

extern std::atomic<HWND> mainWindow;
extern std::atomic<bool> quitRequested;
// Where the installer stands: fetching the manifest, the fetch's three ends (no manifest, a
// refused one, one on offer), an install run, a completed one. One value, so that no two
// stages can hold at once.
enum class Phase {
  Fetching,
  Unreachable,  // no manifest: the "网络错误" box was shown
  Rejected,     // fetched, but its signature or date failed
  Ready,        // the manifest is on offer: an install may start
  Installing,   // a run goes; it alone changes the installation
  Finished      // a run completed
};
extern std::atomic<Phase> phase;
inline bool Installing() { return phase.load() == Phase::Installing; }
extern std::atomic<bool> silentRun;  // "/S": no box is shown (each goes to the log only)

// How the last install run ended, for an unattended run's exit code: its end, whether it
// warned (failed files within the thresholds, a runtime that may have failed), and whether a
// runtime installer asked for a restart.
extern std::atomic<core::RunEnd> runEnd;
extern std::atomic<bool> runWarned;
extern std::atomic<bool> restartRequested;

// Stores the status line text (UTF-8) and shows it, also when the text is unchanged.
void SetStatusText(const std::string& text);

// Shows percent on the progress bar (hidden at 100); while installing, hides the pre-install
// controls.
void SetProgress(int percent);

// After a failed run: back to Ready, install and change-directory buttons back.
void RestoreIdleControls();

// True when mainWindow is set and still names a window.
bool WindowAlive();

}  // namespace engine
