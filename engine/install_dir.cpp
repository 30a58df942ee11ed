#include <windows.h>

#include "engine/install_dir.h"

#include <shlobj.h>

#include "core/texts.h"
#include "engine/engine_state.h"
#include "engine/message_box.h"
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
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  ModelLock lock(state.modelMutex);
  state.model.installDir = win::WideToUtf8(std::wstring(appData) + L"\\Veldan\\VERezazi2025\\");
  return false;
}

bool ApplyChosenInstallDir(EngineState& state, const std::wstring& path) {
  if (!path.empty() && path.find(L' ') != std::wstring::npos) {
    ShowMessageBox(state, core::text::kSpaceInPath, core::text::kSpaceCaption, MB_ICONERROR);
    return false;
  }
  if (!sys::CheckInstallDir(path + L"\\VERezazi2025")) {
    ShowMessageBox(state, core::text::kDirUnfit, core::text::kDirUnfitCaption, MB_ICONWARNING);
    return false;
  }
  {
    ModelLock lock(state.modelMutex);
    state.model.installDir = win::WideToUtf8(path + L"\\VERezazi2025\\");
  }
  state.screen().ShowAll();
  return true;
}

}  // namespace engine
