#include <windows.h>

#include "engine/unattended.h"

#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/install_dir.h"
#include "engine/install_worker.h"
#include "engine/message_box.h"
#include "engine/startup_fetch.h"
#include "system/install_dir.h"
#include "system/office_processes.h"
#include "win/run_log.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {

int RunUnattended(EngineState& state, const core::Switches& switches) {
  state.silent.store(true);  // every box goes to the log only
  LoadInstallDir(state);
  if (switches.dir && !ApplyChosenInstallDir(state, *switches.dir)) {
    return core::kExitDirUnusable;
  }

  FetchOffer(state);
  // A refused manifest is a security matter that a retry does not mend; an unreachable server
  // is one to try again later.
  if (state.phase.load() == Phase::Rejected) return core::kExitManifestRefused;
  if (state.phase.load() != Phase::Ready) return core::kExitNoManifest;

  if (sys::IsOfficeRunning()) {
    sys::LogOfficeProcesses();
    // The window asks; unattended, "/CLOSEAPPS" is the answer "是", and without it nothing
    // changes.
    ShowMessageBox(state, core::text::kOfficeRunning, core::text::kImportantCaption,
                   MB_OKCANCEL | MB_ICONQUESTION);
    if (!switches.closeApps) return core::kExitOfficeRunning;
    static_cast<void>(sys::CloseOfficeProcesses());  // one that stays fails its files' moves
  }

  if (!sys::CheckInstallDir(win::Utf8ToWide(state.InstallDir()))) {
    win::TraceProblem(
        L"the install directory is not one the user installed for may write "
        L"(run as SYSTEM: the user signed in at the console)",
        win::Utf8ToWide(state.InstallDir()));
    ShowMessageBox(state, core::text::kInstallDirUnfit, core::text::kDirUnfitCaption, MB_ICONERROR);
    return core::kExitDirUnusable;
  }
  state.phase.store(Phase::Installing);
  InstallRun(state);
  return core::ExitCodeFor(state.runEnd.load(), state.runWarned.load(),
                           state.restartRequested.load());
}

}  // namespace engine
