// State shared by the window thread, the start-up fetch and the install worker, and the small
// operations through which workers ask the window to show it.
//
// Hand-over: texts and element fields are guarded by one recursive mutex (StateMutex). Workers
// hold it only while they write, never while they wait for the window (repaint, message box);
// the window thread holds it while it paints and while input handling reads or changes element
// fields. A worker's RequestRepaint is therefore always painted after its write, and no reader
// sees a half-replaced text. The four shared flags are atomics and need no lock.
#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ui/ui_element.h"

namespace engine {

extern std::atomic<HWND> mainWindow;
extern float dpiScale;
extern std::string statusText;    // UTF-8
extern std::wstring productName;  // "Tessaro" until the manifest names the product
extern std::string manifestText;
extern std::string offeredVersion;
extern std::string installedVersion;
extern std::string installDir;  // UTF-8; ends with "\" once an install has started

extern std::vector<ui::UiElement*> elements;  // creation, paint and hit-test order
extern ui::CloseButtonElement* closeButton;
extern ui::ButtonElement* installButton;
extern ui::CheckboxElement* agreementCheckbox;
extern ui::ButtonElement* changeDirButton;
extern ui::ButtonElement* advancedButton;
extern ui::ButtonElement* enterOfficeButton;
extern ui::ProgressBarElement* progressBar;
extern ui::VersionTagElement* versionTag;

extern std::atomic<bool> quitRequested;
extern std::atomic<bool> installing;
extern std::atomic<bool> manifestLoaded;
extern std::atomic<bool> startupFetchFailed;
extern std::atomic<bool> manifestRejected;  // fetched, but its signature or date failed

// Window thread only.
extern bool advancedExpanded;
extern bool mouseTracking;

std::recursive_mutex& StateMutex();
using StateLock = std::lock_guard<std::recursive_mutex>;

// Paints the whole window at once when it still exists (the paint runs on the window thread;
// a worker's call returns after it); otherwise does nothing.
void RequestRepaint();
// The same for the status line only, and for the progress bar only: what a status text or a
// progress value changes (the rest of the window is not drawn again; a worker repaints once
// per file).
void RequestStatusRepaint();
void RequestProgressRepaint();

// Stores the status line text (UTF-8) and repaints, also when the text is unchanged.
void SetStatusText(const std::string& text);

// Shows percent on the progress bar (hidden at 100); while installing, hides the pre-install
// controls. Nothing when the bar or the window is missing.
void SetProgress(int percent);

// First visible element under the client point, or null.
ui::UiElement* ElementAt(int x, int y);

// After a failed run: installing false, install and change-directory buttons back, repaint.
void RestoreIdleControls();

// True when mainWindow is set and still names a window.
bool WindowAlive();

}  // namespace engine
