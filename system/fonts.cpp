#include <windows.h>

#include "system/fonts.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "system/file_tree.h"
#include "system/user_account.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/registry.h"
#include "win/trace.h"

namespace sys {
namespace {

constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

constexpr wchar_t kPerUserFonts[] = L"\\Microsoft\\Windows\\Fonts\\";

// "NAME (TrueType)" for the file name NAME.ext.
std::wstring FontValueName(const std::wstring& fileName) {
  const std::size_t dot = fileName.rfind(L'.');
  return (dot == std::wstring::npos ? fileName : fileName.substr(0, dot)) + L" (TrueType)";
}

// Copies the font name of from into folder as name: read by handle from the held source folder
// (never through a link, never a file with other names), written new under a temporary name,
// then renamed over name by handle. Nothing is written through a link, whatever stands there.
bool CopyInto(const win::HeldFolder& from, const win::HeldFolder& folder,
              const std::wstring& name) {
  if (!from || from.IsLink(name)) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  win::FileHandle in = win::OpenRelative(from.get(), name, GENERIC_READ, FILE_SHARE_READ, FILE_OPEN,
                                         FILE_NON_DIRECTORY_FILE);
  BY_HANDLE_FILE_INFORMATION information{};
  if (!in || !GetFileInformationByHandle(in.get(), &information)) return false;
  if (win::IsReparsePoint(in.get()) || information.nNumberOfLinks > 1) {
    SetLastError(ERROR_CANT_ACCESS_FILE);
    return false;
  }
  const std::wstring fresh = L".tessaro-" + name + L".new";
  folder.DeleteTree(fresh);
  win::FileHandle out = win::OpenRelative(folder.get(), fresh, GENERIC_WRITE | DELETE, 0,
                                          FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  if (!out) return false;
  const bool copied = CopyAllBytes(in.get(), out.get());
  if (copied && folder.MoveInto(out.get(), name)) return true;
  const DWORD error = GetLastError();
  win::MarkForDeletion(out.get());
  SetLastError(error);
  return false;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::vector<std::wstring> FontFileNames(const std::vector<std::wstring>& paths) {
  std::vector<std::wstring> names;
  const std::wstring prefix = L"fonts\\";
  for (const std::wstring& path : paths) {
    if (path.size() > prefix.size() + 4 && SameText(path.substr(0, prefix.size()), prefix) &&
        path.find(L'\\', prefix.size()) == std::wstring::npos &&
        SameText(path.substr(path.size() - 4), L".ttf")) {
      names.push_back(path.substr(prefix.size()));
    }
  }
  return names;
}

win::Result InstallFonts(const std::wstring& installDir,
                         const std::vector<std::wstring>& fontNames) {
  const std::wstring source = installDir + L"fonts\\";
  if (!PathFileExistsW(source.c_str())) return win::Result::Done();
  const std::wstring localAppData = ShellFolder(CSIDL_LOCAL_APPDATA);
  // Without the user's folder there is nowhere for them.
  if (localAppData.empty()) return win::Result::Failed(ERROR_PATH_NOT_FOUND);
  const std::wstring destination = localAppData + kPerUserFonts;
  // The user may link any folder of their own: the fonts folder is reached through held
  // folders from the user's local application data down, and a link on the way is refused.
  win::HeldTree userFolders(win::HeldFolder::Open(localAppData));
  const win::HeldFolder* fonts = userFolders.Folder(L"Microsoft\\Windows\\Fonts", true);
  if (fonts == nullptr) {
    win::TraceFailure(L"InstallFonts (the fonts folder is a link or cannot be made)", destination,
                      ERROR_CANT_ACCESS_FILE);
    return win::Result::Failed(ERROR_CANT_ACCESS_FILE);
  }
  const win::HeldFolder from =
      win::HeldFolder::Open(installDir.substr(0, installDir.size() - 1)).Child(L"fonts", false);

  win::Result installed = win::Result::Done();
  for (const std::wstring& name : fontNames) {
    const std::wstring dst = destination + name;
    RemoveFontResourceW(dst.c_str());  // unload an earlier copy before replacing its file
    if (!CopyInto(from, *fonts, name)) {
      const DWORD error = GetLastError();
      win::TraceFailure(L"CopyInto", source + name, error);
      installed &= win::Result::Failed(error);
      continue;
    }
    if (AddFontResourceW(dst.c_str()) == 0) {
      win::TraceProblem(L"AddFontResourceW added no font from", dst);
      installed &= win::Result::Failed(ERROR_INVALID_DATA);  // no code: not a usable font
    }
    LSTATUS opened = ERROR_SUCCESS;
    const win::RegKey key = win::OpenKey(UserRegistry(), kFontsKey, KEY_WRITE, &opened);
    if (!key) {
      win::TraceFailure(L"RegOpenKeyExW", UserRegistryName() + L"\\" + kFontsKey, opened);
      installed &= win::Result::Failed(static_cast<DWORD>(opened));
      continue;
    }
    installed &= win::SetString(key.get(), FontValueName(name), dst);
  }
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  return installed;
}

void UninstallFonts(const std::vector<std::wstring>& fileNames, RemovalReport& report) {
  const std::wstring localAppData = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (localAppData.empty() || fileNames.empty()) return;
  const std::wstring folder = localAppData + kPerUserFonts;
  // Deleted through held folders from the user's local application data down: a link the user
  // made on the way is never followed, so no file of another folder goes.
  win::HeldTree userFolders(win::HeldFolder::Open(localAppData));
  win::HeldTree::Reach reach = win::HeldTree::Reach::Held;
  const win::HeldFolder* fonts = userFolders.Folder(L"Microsoft\\Windows\\Fonts", false, &reach);
  if (reach == win::HeldTree::Reach::Refused) {
    report.Failed(folder, ERROR_CANT_ACCESS_FILE);
    fonts = nullptr;
  }
  for (const std::wstring& name : fileNames) {
    const std::wstring copy = folder + name;
    // Every install run loaded the copy once more; each load is released.
    for (int i = 0; i < 64 && RemoveFontResourceW(copy.c_str()); ++i) {
    }
    if (const win::RegKey key =
            win::OpenKey(UserRegistry(), kFontsKey, KEY_QUERY_VALUE | KEY_SET_VALUE)) {
      // Only the value that names this copy: a font of the same name from elsewhere stays.
      const std::wstring valueName = FontValueName(name);
      const std::optional<std::wstring> data =
          win::ReadText(key.get(), valueName.c_str(), MAX_PATH);
      if (data && lstrcmpiW(data->c_str(), copy.c_str()) == 0) {
        const LSTATUS deleted = RegDeleteValueW(key.get(), valueName.c_str());
        if (deleted != ERROR_SUCCESS) {
          report.Failed(UserRegistryName() + L"\\" + kFontsKey + L"\\" + valueName,
                        static_cast<DWORD>(deleted));
        }
      }
    }
    if (fonts != nullptr && !fonts->RemoveFile(name)) report.Failed(copy, GetLastError());
  }
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  // The per-user fonts folder goes when nothing else is left in it (up to the user's folder).
  if (fonts != nullptr) userFolders.RemoveEmptyFolders(L"Microsoft\\Windows\\Fonts");
}

}  // namespace sys
