// Second half of an install run: registration, uninstall entry, fonts, shortcuts, runtimes,
// the manifest command and the final message.
#include <windows.h>

#include "engine/integration.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <memory>

#include "core/manifest.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "engine/prerequisites.h"
#include "net/program_trust.h"
#include "system/addin_registration.h"
#include "system/elevated_copy.h"
#include "system/file_tree.h"
#include "system/fonts.h"
#include "system/protected_data.h"
#include "system/shortcuts.h"
#include "system/uninstall_entry.h"
#include "win/handles.h"
#include "win/process.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
namespace {

// A folder that cannot be determined gets no shortcut.
void CreateShortcutIn(int folder, const std::wstring& target) {
  const std::wstring path = sys::ShellFolder(folder);
  if (path.empty()) return;
  // Traced where it failed; the run goes on without this shortcut, as it always has.
  static_cast<void>(sys::CreateShortcut(target, path + core::text::kShortcutFile,
                                        core::text::kShortcutDescription));
}

// The command runs with administrator rights, so it must name a file inside the install
// directory (the same path rules as a file entry) whose bytes this run verified (a keyed build
// takes nothing else), or, unkeyed, one that is signed; otherwise it is skipped like a missing
// file. It runs from a copy in a folder only administrators can write, checked again there and
// started with that folder as its working folder: nothing a user changes in the install
// directory between the check and the start, and no DLL left beside it, runs elevated.
void RunManifestCommand(const RunValues& run) {
  if (run.command.empty()) return;
  const std::string relative = core::WithBackslashes(run.command);
  if (!core::IsInstallRelativePath(relative)) return;
  const std::string hash = core::ManifestHashFor(run.files, relative);
  if (run.keyed && hash.empty()) {
    win::TraceProblem(L"command not run (not listed with a hash)", win::Utf8ToWide(relative));
    return;
  }
  const std::wstring program = run.installDir + win::Utf8ToWide(relative);
  if (!PathFileExistsW(program.c_str())) return;
  win::FileHandle held = net::OpenTrustedProgram(program, hash);
  if (!held) return;
  const std::unique_ptr<sys::ElevatedCopy> copy =
      sys::ElevatedCopy::Make(held.get(), program.substr(program.rfind(L'\\') + 1));
  held.reset();
  if (!copy) return;
  held = net::OpenTrustedProgram(copy->path(), hash);
  if (!held) return;
  const win::KernelHandle process = win::StartProgram(
      {.file = copy->path(), .directory = copy->folder().c_str(), .show = SW_HIDE});
  held.reset();  // the process has its image mapped
  if (process) win::WaitForExit(process.get(), 10000);
}

// The uninstall record that only administrators can change: the install location, the installed
// version, every path any release installed there listed (so that the uninstaller removes files
// a later release dropped), and a copy of the verified Uninstall.exe. Returns that copy's path for
// the uninstall entry to name; empty when the record cannot be kept (traced), and then nothing
// may be registered: an uninstaller in the user's own folder would be run elevated.
std::wstring KeepProtectedRecord(const RunValues& run) {
  const sys::ProtectedRecord record = sys::ProtectedRecord::Open(true);
  if (!record) return {};
  std::vector<std::string> paths;
  for (const core::FileEntry& entry : run.files) paths.push_back(entry.path);  // "\\" already
  core::InstallRecord earlier = record.Read();
  const bool carriedOver = earlier.location.empty();
  if (carriedOver) earlier = sys::ReadEarlierRecord();
  core::InstallRecord kept =
      core::MergeInstallRecord(earlier, win::WideToUtf8(run.installDir), paths, run.version);
  kept.root = run.rootId;
  if (!record.Write(kept)) return {};
  // The bytes this run verified, copied from the handle they were checked through.
  const std::string name = win::WideToUtf8(core::kRecordUninstaller);
  const win::FileHandle uninstaller = net::OpenTrustedProgram(
      run.installDir + core::kRecordUninstaller, core::ManifestHashFor(run.files, name));
  if (!uninstaller || !record.CopyUninstaller(uninstaller.get())) {
    // A release without a verifiable Uninstall.exe (the release tool refuses one): the entry
    // still names the protected place, where an earlier release's copy may be, never the
    // user's folder.
    win::TraceProblem(L"no verified uninstaller to keep",
                      run.installDir + core::kRecordUninstaller);
  }
  if (carriedOver) sys::RemoveEarlierRecord();  // the entry names the new place from now on
  return record.uninstaller();
}

}  // namespace

void EndWithoutRecord(EngineState& state) {
  state.EndRun(core::RunEnd::RecordUnusable, core::text::kRecordUnusableStatus);
  ShowMessageBox(state, core::text::kRecordUnusable, core::text::kRecordUnusableCaption,
                 MB_ICONERROR);
}

void RunIntegration(EngineState& state, const RunValues& run) {
  state.SetStatusText(core::text::kRegistering);
  const std::wstring uninstaller = KeepProtectedRecord(run);
  if (uninstaller.empty()) {
    EndWithoutRecord(state);
    return;
  }
  sys::RemoveLegacyVersion();
  // Each of these steps traces what it could not write and the run goes on, as it always has:
  // what one opening or value misses, the others and the next install still provide.
  static_cast<void>(sys::RegisterAddins(run.appName, run.appDescription, run.installDir));
  static_cast<void>(
      sys::WriteUninstallEntry(run.version, run.appName, run.installDir, uninstaller));
  state.SetProgress(75);

  state.SetStatusText(core::text::kInstallingFonts);
  std::vector<std::wstring> paths;
  for (const core::FileEntry& entry : run.files) paths.push_back(win::Utf8ToWide(entry.path));
  // Only the fonts the list names (each traced when it fails; the run goes on).
  static_cast<void>(sys::InstallFonts(run.installDir, sys::FontFileNames(paths)));
  state.SetProgress(80);

  state.SetStatusText(core::text::kCreatingShortcuts);
  const std::wstring target = run.installDir + core::text::kShortcutTarget;
  CreateShortcutIn(CSIDL_DESKTOP, target);
  CreateShortcutIn(CSIDL_STARTMENU, target);
  state.SetProgress(85);

  const bool dependencyWarning = InstallPrerequisites(state, run.installDir, run.vstoUrl, run.files,
                                                      {run.vstoHash, run.keyed});
  RunManifestCommand(run);

  state.SetStatusText(core::text::kDone);
  state.SetProgress(100);
  if (dependencyWarning) state.runWarned.store(true);
  state.runEnd.store(core::RunEnd::Installed);
  state.phase.store(Phase::Finished);
  state.screen().ShowFinishedControls();
  if (dependencyWarning) {
    ShowMessageBox(state, core::text::kDoneWithWarning, core::text::kDoneWithWarningCaption,
                   MB_ICONWARNING);
  } else {
    ShowMessageBox(state, core::text::kSuccess, core::text::kSuccessCaption, MB_ICONINFORMATION);
  }
}

}  // namespace engine
