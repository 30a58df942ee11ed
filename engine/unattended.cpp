#include <windows.h>

#include "engine/unattended.h"

#include "core/texts.h"
#include "engine/install_dir.h"
#include "engine/install_worker.h"
#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "engine/startup_fetch.h"
#include "system/install_dir.h"
#include "system/office_processes.h"
#include "win/text_encoding.h"

namespace engine {

int RunUnattended(const core::Switches& switches) {
  silentRun.store(true);  // every box goes to the log only
  LoadInstallDir();
  if (switches.dir && !ApplyChosenInstallDir(*switches.dir)) return core::kExitDirUnusable;

  FetchOffer();
  if (phase.load() != Phase::Ready) return core::kExitNoManifest;

  if (sys::IsOfficeRunning()) {
    // The window asks; unattended, "/CLOSEAPPS" is the answer "是", and without it nothing
    // changes.
    ShowMessageBox(core::text::kOfficeRunning, core::text::kImportantCaption,
                   MB_OKCANCEL | MB_ICONQUESTION);
    if (!switches.closeApps) return core::kExitOfficeRunning;
    sys::CloseOfficeProcesses();
    // Termination does not wait; the files are free once the processes are gone.
    for (int i = 0; i < 50 && sys::IsOfficeRunning(); ++i) Sleep(100);
  }

  std::string dir;
  {
    ModelLock lock(ModelMutex());
    dir = Model().installDir;
  }
  if (!sys::CheckInstallDir(win::Utf8ToWide(dir))) {
    ShowMessageBox(core::text::kInstallDirUnfit, core::text::kDirUnfitCaption, MB_ICONERROR);
    return core::kExitDirUnusable;
  }
  phase.store(Phase::Installing);
  InstallRun();
  return core::ExitCodeFor(runEnd.load(), runWarned.load(), restartRequested.load());
}

}  // namespace engine
