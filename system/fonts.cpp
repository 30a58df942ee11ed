#include <windows.h>

#include "system/fonts.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "system/handles.h"

namespace sys {

void InstallFonts(const std::wstring& installDir) {
  const std::wstring source = installDir + L"fonts\\";
  if (!PathFileExistsW(source.c_str())) return;
  wchar_t localAppData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, localAppData))) {
    return;  // without the user's folder there is nowhere to put the fonts
  }
  const std::wstring destination = std::wstring(localAppData) + L"\\Microsoft\\Windows\\Fonts\\";
  SHCreateDirectoryExW(nullptr, destination.c_str(), nullptr);

  WIN32_FIND_DATAW found{};
  win::FindHandle find(FindFirstFileW((source + L"*.ttf").c_str(), &found));
  if (!find) return;
  do {
    const std::wstring name = found.cFileName;
    const std::wstring src = source + name;
    const std::wstring dst = destination + name;
    RemoveFontResourceW(dst.c_str());  // unload an earlier copy before replacing its file
    if (!CopyFileW(src.c_str(), dst.c_str(), FALSE)) continue;
    AddFontResourceW(dst.c_str());
    win::RegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
                      0, KEY_WRITE, key.put()) != ERROR_SUCCESS) {
      key.release();
      continue;
    }
    const std::size_t dot = name.rfind(L'.');
    const std::wstring valueName =
        (dot == std::wstring::npos ? name : name.substr(0, dot)) + L" (TrueType)";
    RegSetValueExW(key.get(), valueName.c_str(), 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(dst.c_str()),
                   static_cast<DWORD>((dst.size() + 1) * sizeof(wchar_t)));
  } while (FindNextFileW(find.get(), &found));
  find.reset();
  PostMessageA(HWND_BROADCAST, WM_FONTCHANGE, 0, 0);
}

}  // namespace sys
