#include <windows.h>

#include "engine/install_dir.h"

#include <shlobj.h>

#include "core/texts.h"
#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "engine/screen.h"
#include "system/install_dir.h"
#include "system/uninstall_entry.h"
#include "win/text_encoding.h"

namespace engine {

bool LoadInstallDir() {
  std::string version;
  std::string location;
  if (sys::ReadInstalledCopy(version, location)) {
    ModelLock lock(ModelMutex());
    Model().installDir = location;
    Model().installedVersion = version;
    return true;
  }
  wchar_t appData[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
  ModelLock lock(ModelMutex());
  Model().installDir = win::WideToUtf8(std::wstring(appData) + L"\\Veldan\\VERezazi2025\\");
  return false;
}

bool ApplyChosenInstallDir(const std::wstring& path) {
  if (!path.empty() && path.find(L' ') != std::wstring::npos) {
    ShowMessageBox(core::text::kSpaceInPath, core::text::kSpaceCaption, MB_ICONERROR);
    return false;
  }
  if (!sys::CheckInstallDir(path + L"\\VERezazi2025")) {
    ShowMessageBox(core::text::kDirUnfit, core::text::kDirUnfitCaption, MB_ICONWARNING);
    return false;
  }
  {
    ModelLock lock(ModelMutex());
    Model().installDir = win::WideToUtf8(path + L"\\VERezazi2025\\");
  }
  CurrentScreen().ShowAll();
  return true;
}

}  // namespace engine
