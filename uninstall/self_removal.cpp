#include <windows.h>

#include "uninstall/self_removal.h"

#include "win/system_dlls.h"

namespace uninstall {

std::wstring MoveOutOfTheWay(const std::wstring& self) {
  wchar_t temp[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, temp);
  if (length == 0 || length >= MAX_PATH) return self;
  const std::wstring folder = std::wstring(temp, length) + L"Tessaro-uninstall-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount());
  if (!CreateDirectoryW(folder.c_str(), nullptr)) return self;
  const std::wstring moved = folder + L"\\Uninstall.exe";
  if (!MoveFileExW(self.c_str(), moved.c_str(), MOVEFILE_WRITE_THROUGH)) {
    RemoveDirectoryW(folder.c_str());
    return self;
  }
  return moved;
}

bool DeleteAfterExit(const std::wstring& file, const std::vector<std::wstring>& folders) {
  const std::wstring system = win::SystemDirectory();
  if (system.empty()) return false;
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
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      system.c_str(), &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace uninstall
