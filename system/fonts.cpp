#include <windows.h>

#include "system/fonts.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "system/file_tree.h"
#include "system/handles.h"
#include "system/registry.h"
#include "system/trace.h"

namespace sys {
namespace {

constexpr wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

constexpr wchar_t kPerUserFonts[] = L"\\Microsoft\\Windows\\Fonts\\";

// "NAME (TrueType)" for the file name NAME.ext.
std::wstring FontValueName(const std::wstring& fileName) {
  const std::size_t dot = fileName.rfind(L'.');
  return (dot == std::wstring::npos ? fileName : fileName.substr(0, dot)) + L" (TrueType)";
}

}  // namespace

void InstallFonts(const std::wstring& installDir) {
  const std::wstring source = installDir + L"fonts\\";
  if (!PathFileExistsW(source.c_str())) return;
  const std::wstring localAppData = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (localAppData.empty()) return;  // without the user's folder there is nowhere to put them
  const std::wstring destination = localAppData + kPerUserFonts;
  SHCreateDirectoryExW(nullptr, destination.c_str(), nullptr);

  WIN32_FIND_DATAW found{};
  win::FindHandle find(FindFirstFileW((source + L"*.ttf").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    const std::wstring src = source + name;
    const std::wstring dst = destination + name;
    RemoveFontResourceW(dst.c_str());  // unload an earlier copy before replacing its file
    if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) {
      win::TraceFailure(L"CopyFileW", dst, GetLastError());
      continue;
    }
    if (AddFontResourceW(dst.c_str()) == 0) win::TraceFailure(L"AddFontResourceW", dst, 0);
    win::RegKey key;
    const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, KEY_WRITE, key.put());
    if (opened != ERROR_SUCCESS) {
      key.release();
      win::TraceFailure(L"RegOpenKeyExW", L"HKCU\\" + std::wstring(kFontsKey), opened);
      continue;
    }
    SetString(key.get(), FontValueName(name), dst);
  } while (FindNextFileW(find.get(), &found));
  find.reset();
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

void UninstallFonts(const std::vector<std::wstring>& fileNames, RemovalReport& report) {
  const std::wstring localAppData = ShellFolder(CSIDL_LOCAL_APPDATA);
  if (localAppData.empty() || fileNames.empty()) return;
  const std::wstring folder = localAppData + kPerUserFonts;
  for (const std::wstring& name : fileNames) {
    const std::wstring copy = folder + name;
    // Every install run loaded the copy once more; each load is released.
    for (int i = 0; i < 64 && RemoveFontResourceW(copy.c_str()); ++i) {
    }
    win::RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kFontsKey, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      key.put()) == ERROR_SUCCESS) {
      // Only the value that names this copy: a font of the same name from elsewhere stays.
      wchar_t data[MAX_PATH + 1] = {};
      DWORD size = sizeof data - sizeof(wchar_t);
      const std::wstring valueName = FontValueName(name);
      if (RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                           reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS &&
          lstrcmpiW(data, copy.c_str()) == 0) {
        const LSTATUS deleted = RegDeleteValueW(key.get(), valueName.c_str());
        if (deleted != ERROR_SUCCESS) {
          report.Failed(L"HKCU\\" + std::wstring(kFontsKey) + L"\\" + valueName,
                        static_cast<DWORD>(deleted));
        }
      }
    } else {
      key.release();
    }
    if (!DeleteFileW(copy.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
        GetLastError() != ERROR_PATH_NOT_FOUND) {
      report.Failed(copy, GetLastError());
    }
  }
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
  // The per-user fonts folder goes when nothing else is left in it (up to the user's folder).
  RemoveEmptyFolders(folder.substr(0, folder.size() - 1), localAppData);
}

}  // namespace sys
