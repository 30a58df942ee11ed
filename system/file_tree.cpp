#include <windows.h>

#include "system/file_tree.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "win/handles.h"
#include "win/held_folder.h"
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
  const std::size_t slash = base.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  const DWORD attributes = GetFileAttributesW(base.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  }
  // Through held folders from the parent down: a folder swapped for a link meanwhile loses the
  // link, never what it points to.
  std::wstring parentPath = base.substr(0, slash);
  if (parentPath.size() == 2 && parentPath[1] == L':') parentPath += L'\\';  // a drive's root
  const win::HeldFolder parent = win::HeldFolder::Open(parentPath);
  return parent && parent.DeleteTree(base.substr(slash + 1));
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
