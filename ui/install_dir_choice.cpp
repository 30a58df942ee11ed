#include "ui/install_dir_choice.h"

#include <shlobj.h>

#include "core/texts.h"
#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "engine/screen.h"
#include "system/install_dir.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace ui {

void ApplyChosenInstallDir(const std::wstring& path) {
  if (!path.empty() && path.find(L' ') != std::wstring::npos) {
    engine::ShowMessageBox(core::text::kSpaceInPath, core::text::kSpaceCaption, MB_ICONERROR);
    return;
  }
  if (sys::CheckInstallDir(path + L"\\VERezazi2025")) {
    {
      engine::ModelLock lock(engine::ModelMutex());
      engine::Model().installDir = win::WideToUtf8(path + L"\\VERezazi2025\\");
    }
    engine::CurrentScreen().ShowAll();
  } else {
    engine::ShowMessageBox(core::text::kDirUnfit, core::text::kDirUnfitCaption, MB_ICONWARNING);
  }
}

void ChooseInstallDir(HWND owner) {
  // The new-style browser needs OLE on this thread; the window thread has none of its own.
  const win::ScopedOle ole;
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = core::text::kBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  win::ItemIdList item(SHBrowseForFolderW(&info));
  if (item) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item.get(), path)) ApplyChosenInstallDir(path);
  }
}

}  // namespace ui
