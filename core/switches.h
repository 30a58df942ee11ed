// The installer's command line for unattended installs, and the exit codes that a deployment
// tool reads. With no switch the installer is the clicked window it always was.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Switches {
  bool silent = false;     // /S (or /SILENT, /VERYSILENT, /quiet, /q, -S): no window, no box
  bool noRestart = false;  // /norestart: accepted; the installer never restarts anyway
  bool closeApps = false;  // /CLOSEAPPS: with /S, close Office and WPS as "是" would
  bool help = false;       // /?: the usage box
  std::optional<std::wstring> dir;  // /D=<dir>: last, runs to the end of the line
  std::optional<std::wstring> log;  // /LOG=<file>: quotes allowed around a path with spaces
  std::wstring unknown;             // the first argument that is none of these (empty: none)
};

// Reads a whole command line as GetCommandLineW gives it (the program's own path first, quoted
// or not). programPath is that path as the system knows it (GetModuleFileNameW): a parent that
// passes no command line leaves the bare path, spaces and all, and it is skipped whole however
// it is written. Switches start with "/" or "-", are case-insensitive and may come in any
// order; "/D=" takes the rest of the line as it stands (without surrounding quotes or trailing
// blanks), but for a "/LOG=" after it; an empty "/D=" or "/LOG=" counts as unknown.
Switches ParseSwitches(std::wstring_view commandLine, std::wstring_view programPath = {});

// The exit codes, as the usage box and the README list them. The two that are not the
// product's own are the ones deployment tools already know from Windows Installer: 1618 makes
// them retry later, 3010 makes them schedule the restart.
enum ExitCode : int {
  kExitInstalled = 0,
  kExitWarnings = 1,         // installed; failed files within the thresholds, a runtime warning
  kExitNoManifest = 2,       // not installed: the server not reached, or no usable file list; retry
  kExitOfficeRunning = 3,    // not installed: Office or WPS running (without /CLOSEAPPS)
  kExitDirUnusable = 4,      // not installed: the install directory is unusable
  kExitAborted = 5,          // not installed: downloads aborted, nothing changed
  kExitNotRecorded = 6,      // not registered: the record only administrators change cannot be kept
  kExitManifestRefused = 7,  // not installed: unsigned, expired or older manifest; never retried
  kExitDiskFull = 8,         // not installed: too little disk space, nothing changed
  kExitNoUser = 9,           // not installed: run as SYSTEM with nobody signed in to install for
  kExitBadCommandLine = 87,  // not installed: a switch not understood (ERROR_INVALID_PARAMETER)
  kExitCancelled = 1602,     // not installed: the window closed without installing
  kExitAlreadyRunning =
      1618,             // not installed: another installer runs (ERROR_INSTALL_ALREADY_RUNNING)
  kExitRestart = 3010,  // installed; a runtime asks for a restart (ERROR_SUCCESS_REBOOT_REQUIRED)
};

// How an install run ended.
enum class RunEnd {
  None,  // it never got to an end (the window closed meanwhile)
  Installed,
  ManifestUnusable,  // the manifest lists nothing that can be installed
  DirectoryUnusable,
  DownloadsAborted,
  RecordUnusable,  // the protected install record cannot be kept: nothing registered
  DiskFull,        // too little room for the downloads (before them, or a write that failed)
};

// The exit code of a run that got to the install run. A restart request wins over warnings:
// without the restart the runtime is not usable, and deployment tools schedule it only for
// 3010 (the log names the warnings too).
int ExitCodeFor(RunEnd end, bool warned, bool restartRequested);

}  // namespace core
