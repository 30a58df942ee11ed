// What the installer opens for the user is started by the desktop shell, not by the elevated
// installer: the new process is the desktop's child, not ours.
#include <windows.h>

#include "win/open_as_user.h"

#include <gtest/gtest.h>
#include <tlhelp32.h>

#include "test_support.h"

namespace ui {
namespace {

// The process ID and parent process ID of the first process named name; zeros when none.
std::pair<DWORD, DWORD> FindProcess(const wchar_t* name) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  std::pair<DWORD, DWORD> found{0, 0};
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (lstrcmpiW(entry.szExeFile, name) == 0) {
      found = {entry.th32ProcessID, entry.th32ParentProcessID};
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}

TEST(OpenAsDesktopUserTest, TheDesktopShellStartsWhatTheUserOpens) {
  const std::wstring dir = testing_support::MakeTempDir(L"open-as-user");
  const std::wstring program = dir + L"\\shell_opened.exe";
  ASSERT_TRUE(CopyFileW((testing_support::ProgramDir() + L"\\idle_helper.exe").c_str(),
                        program.c_str(), FALSE));
  ASSERT_TRUE(win::OpenAsDesktopUser(program));
  std::pair<DWORD, DWORD> process{0, 0};
  for (int waited = 0; waited < 100 && process.first == 0; ++waited) {
    Sleep(100);
    process = FindProcess(L"shell_opened.exe");
  }
  ASSERT_NE(process.first, 0u) << "it started";
  if (win::IsElevated()) {
    EXPECT_NE(process.second, GetCurrentProcessId()) << "started by the desktop shell, not us";
  }
  if (HANDLE started = OpenProcess(PROCESS_TERMINATE, FALSE, process.first)) {
    TerminateProcess(started, 0);
    CloseHandle(started);
  }
}

}  // namespace
}  // namespace ui
