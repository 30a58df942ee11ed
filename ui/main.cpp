#include <windows.h>

#include <shlobj.h>

#include <string>

#include "core/switches.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "engine/unattended.h"
#include "system/file_tree.h"
#include "system/install_dir.h"
#include "system/user_account.h"
#include "ui/window.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/process.h"
#include "win/run_log.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"

namespace {

// One installer at a time on the machine: a second would install into the same folders and
// registry keys at once. The lock is a file in %ProgramFiles%, where only administrators can
// make names, opened without sharing and deleted when the process ends, so nobody else can
// take it first (any user could make a "Global\\" mutex of the name before) and nothing of it
// stays. Held until the process ends. False when another installer holds it; when it cannot be
// had otherwise, the run goes on and fails closed where it needs the protected folder.
bool FirstInstaller() {
  static win::HeldFolder programFiles;
  static win::FileHandle lock;
  programFiles = win::HeldFolder::Open(sys::ShellFolder(CSIDL_PROGRAM_FILES));
  if (!programFiles) return true;
  lock = win::OpenRelative(programFiles.get(), L"Veldan-TessaroInstaller.lock",
                           GENERIC_READ | GENERIC_WRITE | DELETE, 0, FILE_OPEN_IF,
                           FILE_NON_DIRECTORY_FILE | FILE_DELETE_ON_CLOSE);
  return lock || GetLastError() != ERROR_SHARING_VIOLATION;
}

const char* LogRefusalText(win::LogRefusal refusal) {
  switch (refusal) {
    case win::LogRefusal::NoFolder:
      return core::text::kLogNoFolder;
    case win::LogRefusal::Link:
      return core::text::kLogLink;
    case win::LogRefusal::HardLinked:
      return core::text::kLogHardLinked;
    case win::LogRefusal::ForeignOwner:
      return core::text::kLogForeignOwner;
    case win::LogRefusal::CannotWrite:
    case win::LogRefusal::None:
      break;
  }
  return core::text::kLogCannotWrite;
}

int RunWith(engine::EngineState& state, const core::Switches& switches, HINSTANCE instance,
            int showCommand, win::LogRefusal logRefusal, bool desktop, sys::InstallFor forUser) {
  state.silent.store(switches.silent);
  if (logRefusal != win::LogRefusal::None) {
    engine::ShowMessageBox(
        state,
        core::text::kLogRefused + win::WideToUtf8(*switches.log) + LogRefusalText(logRefusal),
        core::text::kUsageCaption, MB_ICONERROR);
    return core::kExitBadCommandLine;
  }
  if (!switches.unknown.empty()) {
    engine::ShowMessageBox(state,
                           core::text::kUnknownSwitch + win::WideToUtf8(switches.unknown) + "\n\n" +
                               core::text::kUsage,
                           core::text::kUsageCaption, MB_ICONERROR);
    return core::kExitBadCommandLine;
  }
  if (switches.help) {
    state.silent.store(!desktop);  // "/?" is asked to show its box, where anyone can see it
    engine::ShowMessageBox(state, core::text::kUsage, core::text::kUsageCaption,
                           MB_ICONINFORMATION);
    return core::kExitInstalled;
  }
  // Run as SYSTEM (a deployment tool), the product goes to the user signed in at the console;
  // with nobody there, there is nobody to install for.
  if (forUser == sys::InstallFor::NobodySignedIn) return core::kExitNoUser;
  if (!FirstInstaller()) {
    engine::ShowMessageBox(state, core::text::kAlreadyRunning, core::text::kHintCaption,
                           MB_ICONINFORMATION);
    return core::kExitAlreadyRunning;
  }
  if (switches.silent) return engine::RunUnattended(state, switches);
  return ui::RunInstaller(state, instance, showCommand, switches.dir);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Elevated and usually started from a Downloads folder, where anyone can drop a DLL: every
  // later load comes from the system directory (the import table names only KnownDLLs).
  win::RestrictDllSearchToSystem();
  win::EnableRedirectionGuard();  // older Windows and Wine go on without it
  core::Switches switches = core::ParseSwitches(GetCommandLineW(), win::OwnPath());
  std::wstring logPath;
  const win::LogRefusal logRefusal =
      switches.log ? win::OpenRunLog(*switches.log, &logPath) : win::LogRefusal::None;
  // Where no desktop can be seen (a deployment tool's service session), nobody could answer
  // the window or a box: the run is unattended, and waits for nobody.
  const bool desktop = win::InteractiveDesktop();
  if (!desktop) switches.silent = true;
  win::LogLine(core::text::kLogStart,
               win::WideToUtf8(GetCommandLineW()) + " (" + std::string(core::BuildInfo()) + ")");
  const sys::InstallFor forUser = sys::ChooseUserAccount();
  win::LogLine(core::text::kLogContext, "account=" + win::WideToUtf8(win::ProcessAccountName()) +
                                            (sys::RunsAsSystem() ? " (SYSTEM)" : "") + " for=" +
                                            (forUser == sys::InstallFor::NobodySignedIn
                                                 ? std::string("(nobody signed in)")
                                                 : win::WideToUtf8(sys::UserAccountName()) + " " +
                                                       win::WideToUtf8(sys::UserRegistryName())) +
                                            " mode=" + (switches.silent ? "silent" : "window") +
                                            (desktop ? "" : " (no desktop)") +
                                            " log=" + win::WideToUtf8(logPath));
  // The one state of the process. ExitProcess below never returns, so it is never destroyed: a
  // thread that did not end in time may still read it until the process is gone.
  engine::EngineState state;
  const int code = RunWith(state, switches, instance, showCommand, logRefusal, desktop, forUser);
  win::LogLine(core::text::kLogExitCode, std::to_string(code));
  // End the process here, so the C runtime's exit never destroys globals that such a thread
  // still uses.
  ExitProcess(static_cast<UINT>(code));
}
