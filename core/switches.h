// The installer's command line for unattended installs, and the exit codes that a deployment
// tool reads. With no switch the installer is the clicked window it always was.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace core {

struct Switches {
  bool silent = false;              // /S: no window and no box
  bool closeApps = false;           // /CLOSEAPPS: with /S, close Office and WPS as "是" would
  bool help = false;                // /?: the usage box
  std::optional<std::wstring> dir;  // /D=<dir>: last, runs to the end of the line
  std::optional<std::wstring> log;  // /LOG=<file>: quotes allowed around a path with spaces
  std::wstring unknown;             // the first argument that is none of these (empty: none)
};

// Reads a whole command line as GetCommandLineW gives it (the program's own path first, quoted
// or not). programPath is that path as the system knows it (GetModuleFileNameW): a parent that
// passes no command line leaves the bare path, spaces and all, and it is skipped whole however
// it is written. Switches are case-insensitive and may come in any order; "/D=" takes the rest
// of the line as it stands (without surrounding quotes or trailing blanks); an empty "/D=" or
// "/LOG=" counts as unknown.
Switches ParseSwitches(std::wstring_view commandLine, std::wstring_view programPath = {});

// The exit codes, as the usage box and the README list them. The two that are not the
// product's own are the ones deployment tools already know from Windows Installer: 1618 makes
// them retry later, 3010 makes them schedule the restart.
enum ExitCode : int {
  kExitInstalled = 0,
  kExitWarnings = 1,         // installed; failed files within the thresholds, a runtime warning
  kExitNoManifest = 2,       // not installed: not fetched, refused, or older in a keyed build
  kExitOfficeRunning = 3,    // not installed: Office or WPS running (without /CLOSEAPPS)
  kExitDirUnusable = 4,      // not installed: the install directory is unusable
  kExitAborted = 5,          // not installed: downloads aborted, nothing changed
  kExitNotRecorded = 6,      // not registered: the record only administrators change cannot be kept
  kExitBadCommandLine = 87,  // not installed: a switch not understood (ERROR_INVALID_PARAMETER)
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
};

// The exit code of an unattended run that got to the install run: warnings count before a
// restart request (an installation with a problem is reported as such; the log names both).
int ExitCodeFor(RunEnd end, bool warned, bool restartRequested);

}  // namespace core
