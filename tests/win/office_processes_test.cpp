/*
 * Tests Office process detection and closing by starting copies of idle_helper.exe under chosen
 * executable names in a temporary folder. The fixture keeps every started process handle and
 * terminates and closes each one in TearDown, so helpers left running do not outlive the test. The
 * tests expect whole-name matching without regard to case, so a name that merely contains a listed
 * one is never matched.
 */
#include "system/office_processes.h"

#include <gtest/gtest.h>

#include <map>

#include "test_support.h"

namespace sys {
namespace {

// Starts copies of a waiting helper under Office-like names.
class OfficeProcessesTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::MakeTempDir(L"procs"); }
  void TearDown() override {
    for (auto& [name, process] : started_) {
      TerminateProcess(process, 0);
      CloseHandle(process);
    }
  }
  // Copies the helper under exeName, overwriting any earlier copy, and starts it without a window.
  // The thread handle is closed at once; the process handle is kept for TearDown and returned so a
  // test can wait on it.
  HANDLE Start(const std::wstring& exeName) {
    const std::wstring path = dir_ + L"\\" + exeName;
    CopyFileW((testing_support::ProgramDir() + L"\\idle_helper.exe").c_str(), path.c_str(), FALSE);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The quoted path goes in a writable buffer, since CreateProcessW may change its command line.
    std::wstring line = L"\"" + path + L"\"";
    EXPECT_TRUE(CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    started_.emplace_back(exeName, pi.hProcess);
    return pi.hProcess;
  }

  std::wstring dir_;
  std::vector<std::pair<std::wstring, HANDLE>> started_;
};

TEST_F(OfficeProcessesTest, NearMissNamesAreNotOffice) {
  Start(L"MYEXCEL.EXE");
  Start(L"EXCEL.EXE.bak.exe");
  EXPECT_FALSE(IsOfficeRunning());
}

TEST_F(OfficeProcessesTest, DetectsAndTerminatesExactlyTheListedOnes) {
  const HANDLE word = Start(L"WINWORD.EXE");
  const HANDLE voice = Start(L"rudoraduzora.exe");
  const HANDLE excel1 = Start(L"EXCEL.EXE");
  const HANDLE excel2 = Start(L"EXCEL.EXE");
  const HANDLE mixed = Start(L"Wpp.Exe");
  const HANDLE myExcel = Start(L"MYEXCEL.EXE");
  EXPECT_TRUE(IsOfficeRunning());

  EXPECT_TRUE(CloseOfficeProcesses());
  for (HANDLE listed : {word, voice, excel1, excel2, mixed}) {
    // Gone when it returns: it waited for them.
    ASSERT_EQ(WaitForSingleObject(listed, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Starts at 99 so a failed GetExitCodeProcess cannot pass as exit code 0.
    DWORD code = 99;
    GetExitCodeProcess(listed, &code);
    EXPECT_EQ(code, 0u) << "terminated with exit code 0";
  }
  // A 500 ms wait that times out shows MYEXCEL.EXE is still running.
  EXPECT_EQ(WaitForSingleObject(myExcel, 500), static_cast<DWORD>(WAIT_TIMEOUT))
      << "a name that only contains a listed one keeps running";
  EXPECT_FALSE(IsOfficeRunning());
}

}  // namespace
}  // namespace sys
