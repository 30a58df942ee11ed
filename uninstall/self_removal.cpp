#include <windows.h>

#include "uninstall/self_removal.h"

#include <shlobj.h>

#include <cwchar>
#include <memory>

#include "core/install_record.h"
#include "system/file_tree.h"
#include "system/protected_data.h"
#include "uninstall/product_removal.h"
#include "win/held_folder.h"
#include "win/system_dlls.h"
#include "win/trace.h"

namespace uninstall {
namespace {

std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }
std::wstring NameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// An inheritable handle for the helper; empty on failure.
win::FileHandle Inheritable(win::FileHandle handle) {
  if (handle && !SetHandleInformation(handle.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    return {};
  }
  return handle;
}

}  // namespace

void DeleteAfterExit(const std::wstring& file, const std::vector<std::wstring>& folders) {
  const std::wstring system = win::SystemDirectory();
  // Programs by their full system path: nothing from the current folder or PATH runs.
  std::wstring command =
      L"\"" + system + L"\\ping.exe\" -n 3 127.0.0.1 >nul & del /f /q \"" + file + L"\" 2>nul";
  for (const std::wstring& folder : folders) command += L" & rd \"" + folder + L"\" 2>nul";
  std::wstring line = L"\"" + system + L"\\cmd.exe\" /d /s /c \"" + command + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!system.empty() &&
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                     system.c_str(), &startup, &process)) {
    // Not waited for: it deletes what this process leaves, after it has ended.
    const win::KernelHandle thread(process.hThread);
    const win::KernelHandle started(process.hProcess);
    return;
  }
  win::TraceFailure(L"DeleteAfterExit", file, GetLastError());
  MoveFileExW(file.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  for (const std::wstring& folder : folders) {
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
  }
}

void RemoveProtectedUninstaller(const std::wstring& self) {
  {
    const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false);
    // While a record is kept, its uninstaller stays for it.
    if (!record || !record.Read().location.empty()) return;
    if (lstrcmpiW(self.c_str(), record.uninstaller().c_str()) == 0) {
      DeleteAfterExit(self, {record.folder(), FolderOf(record.folder())});
      return;
    }
    record.RemoveUninstaller();
  }  // released, so that the folders can go
  const sys::VeldanData veldan = sys::HoldVeldanData(false);
  if (veldan) veldan.veldan.RemoveEmptyFolder(core::kRecordFolder);
  veldan.programFiles.RemoveEmptyFolder(core::kRecordParent);
}

bool HandOverAfterExit(const std::wstring& self, const std::wstring& installDir) {
  const std::vector<std::wstring> folders = InstallFolders(installDir);
  constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // The running file, reached through the held install directory; the folders, each through
  // its held parent, so that they go only when empty and a link goes alone.
  win::FileHandle file;
  {
    const win::HeldFolder root = win::HeldFolder::Open(folders.front());
    file =
        win::OpenRelative(root.get(), NameOf(self), DELETE | GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_DELETE, FILE_OPEN, FILE_NON_DIRECTORY_FILE);
  }
  std::vector<win::FileHandle> emptied;
  for (const std::wstring& folder : folders) {
    const win::HeldFolder parent = win::HeldFolder::Open(FolderOf(folder));
    emptied.push_back(Inheritable(win::OpenRelative(parent.get(), NameOf(folder), DELETE, kShareAll,
                                                    FILE_OPEN, FILE_DIRECTORY_FILE)));
  }
  // The helper is the protected record's copy: only administrators can change it, so what
  // runs is the product's uninstaller, never whatever stands at this program's name by now.
  // Held against writers until it has started.
  const sys::ProtectedRecord record = sys::ProtectedRecord::Open(false);
  const win::FileHandle helperFile =
      record ? win::OpenRelative(record.held(), core::kRecordUninstaller, GENERIC_READ,
                                 FILE_SHARE_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE)
             : win::FileHandle();
  const std::wstring helper = record.uninstaller();
  file = Inheritable(std::move(file));
  HANDLE selfProcess = nullptr;
  if (!helperFile || !file ||
      !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &selfProcess,
                       SYNCHRONIZE, TRUE, 0)) {
    win::TraceFailure(L"HandOverAfterExit", self, GetLastError());
    return false;
  }
  const win::KernelHandle waitFor(selfProcess);
  std::wstring line = L"\"" + helper + L"\" " + kHandOverSwitch +
                      std::to_wstring(reinterpret_cast<std::uintptr_t>(selfProcess)) + L"," +
                      std::to_wstring(reinterpret_cast<std::uintptr_t>(file.get()));
  for (const win::FileHandle& folder : emptied) {
    line += L"," + std::to_wstring(folder ? reinterpret_cast<std::uintptr_t>(folder.get()) : 0);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(helper.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                      nullptr, record.folder().c_str(), &startup, &process)) {
    win::TraceFailure(L"HandOverAfterExit", helper, GetLastError());
    return false;
  }
  const win::KernelHandle thread(process.hThread);
  const win::KernelHandle started(process.hProcess);
  return true;
}

int FinishHandOver(const std::wstring& argument, const std::wstring& self) {
  std::vector<HANDLE> handles;
  const wchar_t* cursor = argument.c_str() + std::wcslen(kHandOverSwitch);
  while (*cursor != L'\0') {
    wchar_t* end = nullptr;
    handles.push_back(
        reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(cursor, &end, 10))));
    if (end == cursor) return 1;
    cursor = *end == L',' ? end + 1 : end;
  }
  if (handles.size() < 2) return 1;
  {
    const win::KernelHandle uninstaller(handles[0]);  // inherited: this process owns it now
    WaitForSingleObject(uninstaller.get(), 60000);
  }
  // The file first, so that its folder is empty when the folder's turn comes. The system may
  // release the file of a program a moment after the program has ended.
  for (std::size_t i = 1; i < handles.size(); ++i) {
    const win::KernelHandle held(handles[i]);  // closed after its deletion is marked
    if (!held) continue;
    for (int attempt = 0; attempt < 50 && !win::MarkForDeletion(held.get()); ++attempt) {
      if (i > 1) break;  // a folder that is not empty stays
      Sleep(100);
    }
  }
  // The helper is the protected copy: it goes too when the record it served has gone.
  RemoveProtectedUninstaller(self);
  return 0;
}

}  // namespace uninstall
