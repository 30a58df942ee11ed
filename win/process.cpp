/*
 * Starts a program through ShellExecuteExW and hands back its process handle, waits on that handle
 * for an exit code, and reads facts about this process: its path, its window station's visibility
 * and its account name.
 */
#include "win/process.h"

#include <shellapi.h>

#include <vector>

#include "win/held_folder.h"
#include "win/trace.h"

namespace win {

KernelHandle StartProgram(const ProgramStart& start) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;  // 60 bytes on this 32-bit build
  info.fMask = start.mask;
  info.lpVerb = start.verb;
  info.lpFile = start.file.c_str();
  info.lpParameters = start.parameters;
  info.lpDirectory = start.directory;
  info.nShow = start.show;
  if (!ShellExecuteExW(&info)) {
    TraceFailure(L"ShellExecuteExW", start.file, GetLastError());
    return {};
  }
  return KernelHandle(info.hProcess);  // null when the shell handed the file to a running one
}

std::optional<DWORD> WaitForExit(HANDLE process, DWORD timeoutMs) {
  // A timeout, WAIT_FAILED, an abandoned wait or an unreadable code each give nothing.
  if (WaitForSingleObject(process, timeoutMs) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  if (!GetExitCodeProcess(process, &code)) return std::nullopt;
  return code;
}

std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result as long as the buffer means the path was cut short, so the buffer doubles and the
    // call repeats. A 300-unit path gives 260, then fits in 520. A failure gives 0, so the path is
    // empty.
    if (length < path.size()) return path.substr(0, length);
    path.resize(path.size() * 2);
  }
}

bool InteractiveDesktop() {
  USEROBJECTFLAGS flags{};
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return true;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

std::wstring AccountName(PSID sid) {
  wchar_t name[256] = {};
  wchar_t domain[256] = {};
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  // A name or domain over 256 units fails the lookup like any other error, giving an empty string.
  if (!LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return {};
  return domain[0] != L'\0' ? std::wstring(domain) + L"\\" + name : std::wstring(name);
}

std::wstring ProcessAccountName() {
  std::vector<BYTE> sid = ProcessUserSid();
  return sid.empty() ? std::wstring() : AccountName(sid.data());
}

}  // namespace win
