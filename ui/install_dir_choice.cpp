#include "ui/install_dir_choice.h"

#include <shlobj.h>

#include "core/texts.h"
#include "engine/install_dir.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace ui {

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
    if (SHGetPathFromIDListW(item.get(), path)) {
      engine::ApplyChosenInstallDir(ScreenOf(owner)->state(), path);
    }
  }
}

}  // namespace ui
