// The installer's state, one object for the process, passed to every step that reads or changes
// it: the start-up fetch, the install run, the unattended run and the window.
//
// Hand-over: the model's texts are guarded by modelMutex. Writers hold it only while they write,
// readers only while they read or copy; nobody holds it while waiting for another thread, and
// the window paints from a copy taken under it. The window's elements belong to the window
// thread alone: the engine changes what is on screen only through the screen operations
// (engine/screen.h), which the window carries out before they return. The shared flags are
// atomics and need no lock.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/offer.h"
#include "core/switches.h"
#include "engine/screen.h"
#include "win/handles.h"

namespace engine {

struct InstallerModel {
  std::wstring productName = L"Tessaro";  // until the manifest names the product
  core::Offer offer;                      // the manifest on offer, read once (empty before)
  std::string installedVersion;
  std::string installDir;   // UTF-8; ends with "\" once an install has started
  std::string refusalText;  // why a fetched manifest was refused (the security box's text)
};

// What the window draws of the model, copied under the lock.
struct ModelTexts {
  std::wstring productName;
  std::string installDir;
  std::string offeredVersion;
  std::string installedVersion;
};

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

using ModelLock = std::lock_guard<std::mutex>;

class EngineState {
 public:
  EngineState() = default;
  EngineState(const EngineState&) = delete;  // threads and the window hold it by reference
  EngineState& operator=(const EngineState&) = delete;
  // Waits for the threads it started (see StopThreads).
  ~EngineState();

  InstallerModel model;  // read and write under a ModelLock of modelMutex
  std::mutex modelMutex;

  std::atomic<Phase> phase{Phase::Fetching};
  std::atomic<bool> quitRequested{false};  // the window is closing: every step stops soon
  std::atomic<bool> silent{false};         // "/S": no box is shown (each goes to the log only)
  std::atomic<HWND> window{nullptr};       // owns the message boxes; null: none

  // How the last install run ended, for an unattended run's exit code: its end, whether it
  // warned (failed files within the thresholds, a runtime that may have failed), and whether a
  // runtime installer asked for a restart.
  std::atomic<core::RunEnd> runEnd{core::RunEnd::None};
  std::atomic<bool> runWarned{false};
  std::atomic<bool> restartRequested{false};
  // The exit code of the last run that installed (0, 1 or 3010); 1602 while none has: a window
  // closed without installing, or after a later run that did not (the installation stands).
  std::atomic<int> installedExitCode{core::kExitCancelled};

  // Index of the tip shown last (-1 before the first); kept across runs. Run thread only.
  int lastTipIndex = -1;

  bool Installing() const { return phase.load() == Phase::Installing; }
  ModelTexts TextsToDraw();
  std::string InstallDir();  // a copy, under the lock

  // The window's screen, once it exists (null: none; not owned); what the engine shows goes
  // nowhere before and after.
  void SetScreen(Screen* screen) { screen_.store(screen); }
  Screen& screen();

  // Logs the status line text (UTF-8) and shows it, also when the text is unchanged.
  void SetStatusText(const std::string& text);
  // Shows percent on the progress bar (hidden at 100); while installing, hides the pre-install
  // controls.
  void SetProgress(int percent) { screen().ShowProgress(percent); }
  // After a failed run: back to Ready, install and change-directory buttons back.
  void RestoreIdleControls();
  // Ends a run that did not install: its outcome, its status text, the idle controls back.
  void EndRun(core::RunEnd end, const std::string& status);

  // The start-up fetch and the install run on their own threads, kept so that shutdown can wait
  // for them. False when the system refuses a thread.
  bool StartFetch();
  bool StartInstall();
  // Asks every step to stop (quitRequested) and waits up to timeoutMs for both threads; true
  // when they have ended. A thread that does not end in time (a runtime installer it waits for)
  // is left to the process's end.
  bool StopThreads(DWORD timeoutMs);
  // Waits for the install thread to end (tests, which start it and then look at its results).
  void WaitForInstall();

 private:
  std::atomic<Screen*> screen_{nullptr};
  win::KernelHandle fetchThread_;
  win::KernelHandle installThread_;
};

}  // namespace engine
