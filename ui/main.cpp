#include <windows.h>

#include <string>

#include "core/switches.h"
#include "core/texts.h"
#include "core/url_template.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "engine/run_log.h"
#include "engine/unattended.h"
#include "ui/window.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"

namespace {

// One installer at a time on the machine: a second would install into the same folders and
// registry keys at once. Held until the process ends. False when another holds it.
bool FirstInstaller() {
  static win::KernelHandle held;
  for (const wchar_t* name :
       {L"Global\\TessaroInstaller-VERezazi2025", L"Local\\TessaroInstaller-VERezazi2025"}) {
    held = win::KernelHandle(CreateMutexW(nullptr, FALSE, name));
    if (held) return GetLastError() != ERROR_ALREADY_EXISTS;
  }
  return true;  // no mutex can be made (no object namespace): nothing to share it with either
}

int RunWith(engine::EngineState& state, const core::Switches& switches, HINSTANCE instance,
            int showCommand) {
  state.silent.store(switches.silent);
  if (!switches.unknown.empty()) {
    engine::ShowMessageBox(state,
                           core::text::kUnknownSwitch + win::WideToUtf8(switches.unknown) + "\n\n" +
                               core::text::kUsage,
                           core::text::kUsageCaption, MB_ICONERROR);
    return core::kExitBadCommandLine;
  }
  if (switches.help) {
    state.silent.store(false);  // "/?" is asked to show its box
    engine::ShowMessageBox(state, core::text::kUsage, core::text::kUsageCaption,
                           MB_ICONINFORMATION);
    return core::kExitInstalled;
  }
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
  const core::Switches switches = core::ParseSwitches(GetCommandLineW());
  if (switches.log) engine::OpenRunLog(*switches.log);
  engine::LogLine(core::text::kLogStart,
                  win::WideToUtf8(GetCommandLineW()) + " (" + std::string(core::BuildInfo()) + ")");
  // The one state of the process. ExitProcess below never returns, so it is never destroyed: a
  // thread that did not end in time may still read it until the process is gone.
  engine::EngineState state;
  const int code = RunWith(state, switches, instance, showCommand);
  engine::LogLine(core::text::kLogExitCode, std::to_string(code));
  // End the process here, so the C runtime's exit never destroys globals that such a thread
  // still uses.
  ExitProcess(static_cast<UINT>(code));
}
