#include "ui/install_dir_choice.h"

#include <shlobj.h>

#include "engine/installer_state.h"
#include "engine/message_box.h"
#include "system/handles.h"
#include "system/install_dir.h"
#include "system/text_encoding.h"
#include "ui/ui_texts.h"

namespace ui {

void ApplyChosenInstallDir(const std::wstring& path) {
  if (!path.empty() && path.find(L' ') != std::wstring::npos) {
    engine::ShowMessageBox(text::kSpaceInPath, text::kSpaceCaption, MB_ICONERROR);
    return;
  }
  if (sys::CheckInstallDir(path + L"\\VERezazi2025")) {
    {
      engine::StateLock lock(engine::StateMutex());
      engine::installDir = win::WideToUtf8(path + L"\\VERezazi2025\\");
    }
    engine::RequestRepaint();
  } else {
    engine::ShowMessageBox(text::kDirUnfit, text::kDirUnfitCaption, MB_ICONWARNING);
  }
}

void ChooseInstallDir(HWND owner) {
  // The new-style browser needs OLE on this thread; the window thread has none of its own.
  const HRESULT ole = OleInitialize(nullptr);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = text::kBrowseTitle;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  win::ItemIdList item(SHBrowseForFolderW(&info));
  if (item) {
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(item.get(), path)) ApplyChosenInstallDir(path);
  }
  if (SUCCEEDED(ole)) OleUninitialize();
}

}  // namespace ui
