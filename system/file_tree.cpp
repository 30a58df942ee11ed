#include <windows.h>

#include "system/file_tree.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "win/handles.h"
#include "win/trace.h"

namespace sys {

bool CreateParentFolders(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::wstring folder = path.substr(0, slash);
  const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  if (PathIsDirectoryW(folder.c_str())) return true;
  win::TraceFailure(L"SHCreateDirectoryExW", folder, static_cast<DWORD>(created));
  return false;
}

std::wstring ShellFolder(int csidl) {
  wchar_t folder[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, 0, folder))) return {};
  return folder;
}

bool RemoveTree(const std::wstring& dir) {
  std::wstring base = dir;
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES)
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found;
    win::FindHandle search(FindFirstFileW((base + L"\\*").c_str(), &found));
    if (search) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        RemoveTree(base + L'\\' + name);
      } while (FindNextFileW(search.get(), &found));
    }
    search.reset();
    SetFileAttributesW(base.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(base.c_str());
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RemoveDirectoryW(base.c_str());  // a link: only the link goes
  } else {
    SetFileAttributesW(base.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(base.c_str());
  }
  return GetFileAttributesW(base.c_str()) == INVALID_FILE_ATTRIBUTES;
}

void RemoveEmptyFolders(std::wstring dir, const std::wstring& stopAt) {
  while (dir.size() > stopAt.size() && lstrcmpiW(dir.c_str(), stopAt.c_str()) != 0 &&
         RemoveDirectoryW(dir.c_str())) {
    const std::size_t slash = dir.rfind(L'\\');
    if (slash == std::wstring::npos) return;
    dir.resize(slash);
  }
}

}  // namespace sys
