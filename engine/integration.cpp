// Second half of an install run: registration, uninstall entry, fonts, shortcuts, runtimes,
// the manifest command and the final message.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include "engine/engine_texts.h"
#include "engine/install_worker.h"
#include "engine/installer_state.h"
#include "engine/manifest.h"
#include "engine/message_box.h"
#include "net/program_trust.h"
#include "system/addin_registration.h"
#include "system/file_tree.h"
#include "system/fonts.h"
#include "system/handles.h"
#include "system/shortcuts.h"
#include "system/text_encoding.h"
#include "system/uninstall_entry.h"

namespace engine {
namespace {

// A folder that cannot be determined gets no shortcut.
void CreateShortcutIn(int folder, const std::wstring& target) {
  const std::wstring path = sys::ShellFolder(folder);
  if (path.empty()) return;
  sys::CreateShortcut(target, path + text::kShortcutFile, text::kShortcutDescription);
}

// The command runs with administrator rights, so it must name a file inside the install
// directory (the same path rules as a file entry) whose bytes this run verified or that is
// signed; otherwise it is skipped like a missing file.
void RunManifestCommand(const RunValues& run) {
  if (run.command.empty()) return;
  std::string relative = run.command;
  for (char& c : relative) {
    if (c == '/') c = '\\';
  }
  if (!IsInstallRelativePath(relative)) return;
  const std::wstring program = run.installDir + win::Utf8ToWide(run.command);
  if (!PathFileExistsW(program.c_str())) return;
  win::FileHandle held = net::OpenTrustedProgram(program, ManifestHashFor(run.files, relative));
  if (!held) return;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = program.c_str();
  info.lpDirectory = run.installDir.c_str();
  info.nShow = SW_HIDE;
  const bool started = ShellExecuteExW(&info) && info.hProcess != nullptr;
  held.reset();
  if (started) {
    win::KernelHandle process(info.hProcess);
    WaitForSingleObject(process.get(), 10000);
  }
}

}  // namespace

void RunIntegration(const RunValues& run) {
  SetStatusText(text::kRegistering);
  sys::RemoveLegacyVersion();
  sys::RegisterAddins(run.appName, run.appDescription, run.installDir);
  sys::WriteUninstallEntry(run.version, run.appName, run.installDir);
  SetProgress(75);

  SetStatusText(text::kInstallingFonts);
  sys::InstallFonts(run.installDir);
  SetProgress(80);

  SetStatusText(text::kCreatingShortcuts);
  const std::wstring target = run.installDir + text::kShortcutTarget;
  CreateShortcutIn(CSIDL_DESKTOP, target);
  CreateShortcutIn(CSIDL_STARTMENU, target);
  SetProgress(85);

  const bool dependencyWarning = InstallPrerequisites(run.installDir, run.vstoUrl, run.files);
  RunManifestCommand(run);

  SetStatusText(text::kDone);
  SetProgress(100);
  installing.exchange(false);
  {
    StateLock lock(StateMutex());
    for (ui::ButtonElement* hidden : {installButton, changeDirButton, advancedButton}) {
      if (hidden != nullptr) hidden->visible = false;
    }
    if (enterOfficeButton != nullptr) {
      enterOfficeButton->visible = true;
      enterOfficeButton->state = ui::ElementState::Normal;
    }
  }
  RequestRepaint();
  if (dependencyWarning) {
    ShowMessageBox(text::kDoneWithWarning, text::kDoneWithWarningCaption, MB_ICONWARNING);
  } else {
    ShowMessageBox(text::kSuccess, text::kSuccessCaption, MB_ICONINFORMATION);
  }
}

}  // namespace engine
