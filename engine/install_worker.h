// The install run: preparation, check and download phases, then the integration steps.
#pragma once
#include <windows.h>

#include <string>

namespace engine {

// Thread body started by the install command with `installing` set. Returns 0 in every case.
DWORD WINAPI InstallWorker(LPVOID);

// Index of the tip shown last (-1 before the first); kept across runs.
extern int lastTipIndex;

// What the second half of a run needs from the first.
struct RunValues {
  std::string appName;         // defaults applied
  std::string appDescription;  // defaults applied
  std::string version;         // "Vison", may be empty
  std::string vstoUrl;         // expanded "VSTO" value
  std::string command;         // "Cmd", unexpanded
  std::wstring installDir;     // ends with "\"
};

// Integration steps and completion (registration to the final message box).
void RunIntegration(const RunValues& run);

// The runtime prerequisites in order (.NET 4.8, WebView2, VSTO); returns true when any step
// may have failed (the final message then lists manual remedies).
bool InstallPrerequisites(const std::wstring& installDir, const std::string& vstoUrl);

// Outcome of starting an installer elevated.
struct InstallerOutcome {
  bool started = false;
  DWORD exitCode = 0;
};
InstallerOutcome RunInstallerElevated(const std::wstring& path, const wchar_t* parameters);

// True when the VSTO runtime's "Version" says 10 or later at one of its eight locations.
bool IsVstoRuntimeInstalled();

}  // namespace engine
