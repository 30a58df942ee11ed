#include <windows.h>

#include "engine/install_dir.h"

#include <shlobj.h>

#include "core/chosen_dir.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
#include "system/file_tree.h"
#include "system/install_dir.h"
#include "system/protected_data.h"
#include "win/text_encoding.h"

namespace engine {

bool LoadInstallDir(EngineState& state) {
  // Only the record administrators keep names it: the user's own uninstall entry could name
  // any folder. A shared folder is never taken, whatever named it.
  const std::optional<sys::InstalledCopy> installed = sys::ReadInstalledCopy();
  if (installed && !sys::IsSharedInstallPlace(win::Utf8ToWide(installed->location))) {
    ModelLock lock(state.modelMutex);
    state.model.installDir = installed->location;
    state.model.installedVersion = installed->version;
    return true;
  }
  // The roaming application data of the user installed for (run as SYSTEM: the signed-in one).
  const std::wstring appData = sys::ShellFolder(CSIDL_APPDATA);
  ModelLock lock(state.modelMutex);
  state.model.installDir = win::WideToUtf8(appData + L"\\Veldan\\VERezazi2025\\");
  return false;
}

namespace {

// The refusal of a chosen folder: the box (logged unattended) with its reason and the path.
bool Refuse(EngineState& state, const char* reason, const std::wstring& path) {
  ShowMessageBox(state, reason + win::WideToUtf8(path), core::text::kDirUnfitCaption, MB_ICONERROR);
  return false;
}

}  // namespace

bool ApplyChosenInstallDir(EngineState& state, const std::wstring& given) {
  const core::ChosenDir chosen = core::NormalChosenDir(given);
  switch (chosen.problem) {
    case core::ChosenDirProblem::Space:
      ShowMessageBox(state, core::text::kSpaceInPath, core::text::kSpaceCaption, MB_ICONERROR);
      return false;
    case core::ChosenDirProblem::Empty:
    case core::ChosenDirProblem::Relative:
      return Refuse(state, core::text::kDirRelative, given);
    case core::ChosenDirProblem::Network:
      return Refuse(state, core::text::kDirNetwork, given);
    case core::ChosenDirProblem::None:
      break;
  }
  if (GetDriveTypeW(chosen.path.substr(0, 3).c_str()) == DRIVE_NO_ROOT_DIR) {
    return Refuse(state, core::text::kDirNoDrive, chosen.path.substr(0, 2));
  }
  const DWORD attributes = GetFileAttributesW(chosen.path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return Refuse(state, core::text::kDirIsFile, chosen.path);
  }
  const std::wstring target =
      chosen.path + (chosen.path.back() == L'\\' ? L"" : L"\\") + L"VERezazi2025";
  // One copy at a time: a copy left where the record points would stay, and no uninstall would
  // ever find it.
  if (const std::optional<sys::InstalledCopy> installed = sys::ReadInstalledCopy();
      installed && !installed->location.empty() &&
      !core::SameFolder(win::Utf8ToWide(installed->location), target)) {
    ShowMessageBox(state,
                   core::text::kInstalledElsewherePrefix + installed->location +
                       core::text::kInstalledElsewhereSuffix,
                   core::text::kDirUnfitCaption, MB_ICONERROR);
    return false;
  }
  if (!sys::CheckInstallDir(target)) {
    ShowMessageBox(state, core::text::kDirUnfit, core::text::kDirUnfitCaption, MB_ICONWARNING);
    return false;
  }
  {
    ModelLock lock(state.modelMutex);
    state.model.installDir = win::WideToUtf8(target + L"\\");
  }
  state.screen().ShowAll();
  return true;
}

}  // namespace engine
