/*
 * Small file-system helpers: creating a path's parent folders, finding a user's shell folder, and
 * copying or reading whole files through handles in 64 KiB blocks.
 */
#include <windows.h>

#include "system/file_tree.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "system/user_account.h"
#include "win/handles.h"
#include "win/trace.h"

namespace sys {

bool CreateParentFolders(const std::wstring& path) {
  const std::size_t slash = path.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  const std::wstring folder = path.substr(0, slash);
  const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
  // The return code alone does not decide, because a folder that already exists is reported as an
  // error; what counts is whether the folder exists afterwards.
  if (PathIsDirectoryW(folder.c_str())) return true;
  win::TraceFailure(L"SHCreateDirectoryExW", folder, static_cast<DWORD>(created));
  return false;
}

std::wstring ShellFolder(int csidl) {
  if (const std::wstring* test = TestFolder(csidl)) return *test;
  wchar_t folder[MAX_PATH] = {};
  // The user's own folders are those of the user installed for (sys::UserToken).
  if (FAILED(SHGetFolderPathW(nullptr, csidl, UserToken(), 0, folder))) return {};
  return folder;
}

bool CopyAllBytes(HANDLE from, HANDLE to) {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(from, start, nullptr, FILE_BEGIN)) return false;
  char buffer[65536];
  DWORD read = 0;
  // A read that succeeds with zero bytes marks the end of the file. A failing read leaves the loop
  // and returns false, so a partial copy is never reported as complete.
  while (ReadFile(from, buffer, sizeof buffer, &read, nullptr)) {
    if (read == 0) return true;
    DWORD written = 0;
    if (!WriteFile(to, buffer, read, &written, nullptr) || written != read) return false;
  }
  return false;
}

std::string ReadAllBytes(HANDLE file) {
  std::string bytes;
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return bytes;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  return bytes;
}

}  // namespace sys
