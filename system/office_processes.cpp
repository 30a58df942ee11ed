/*
 * Finds running processes whose executable name is in officeProcessNames by walking a Toolhelp
 * snapshot, then reports, logs or terminates them. ForEachProcess hands each snapshot entry to a
 * callback until the callback returns false. The three callers differ only in what the callback
 * does and whether it stops early. CloseOfficeProcesses terminates every match first and only then
 * waits, sharing one deadline across all the waits.
 */
#include <windows.h>

#include "system/office_processes.h"

#include <tlhelp32.h>

#include <string>
#include <vector>

#include "core/texts.h"
#include "win/handles.h"
#include "win/run_log.h"
#include "win/trace.h"

// The process list is read through the narrow Toolhelp record and functions.
#undef PROCESSENTRY32
#undef Process32First
#undef Process32Next

namespace sys {
namespace {

// Whole-name match, ignoring case, multibyte-aware in the system's ANSI code page.
bool IsListed(const char* exeName, const char* listed) {
  // Lengths of -1 mean both strings are NUL-terminated, so "excel.exe" matches "EXCEL.EXE" but
  // "excel.exe.bak" does not.
  return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, exeName, -1, listed, -1) ==
         CSTR_EQUAL;
}

template <typename Visit>
void ForEachProcess(Visit&& visit) {
  win::FileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  // If the snapshot fails, visit is never called, so callers see no process at all.
  if (!snapshot) {
    win::TraceFailure(L"CreateToolhelp32Snapshot", L"processes", GetLastError());
    return;
  }
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;  // 296 bytes
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    // A false from visit ends the walk early.
    if (!visit(entry)) return;
  }
}

// How long the files of terminated programs may take to be freed.
constexpr ULONGLONG kEndWaitMs = 5000;

}  // namespace

bool IsOfficeRunning() {
  bool running = false;
  ForEachProcess([&running](const PROCESSENTRY32& entry) {
    for (const char* name : officeProcessNames) {
      if (IsListed(entry.szExeFile, name)) {
        running = true;
        // Stops the walk at the first match, since one is enough.
        return false;
      }
    }
    return true;
  });
  return running;
}

std::vector<std::string> RunningOfficeProcesses() {
  std::vector<std::string> running;
  ForEachProcess([&running](const PROCESSENTRY32& entry) {
    for (const char* name : officeProcessNames) {
      if (IsListed(entry.szExeFile, name)) {
        // The listed spelling, not the process's own, goes into the text, as in "WINWORD.EXE (pid
        // 4242)".
        running.push_back(std::string(name) + " (pid " + std::to_string(entry.th32ProcessID) + ")");
        break;
      }
    }
    return true;
  });
  return running;
}

void LogOfficeProcesses() {
  for (const std::string& process : RunningOfficeProcesses()) {
    win::LogLine(core::text::kLogProcess, process);
  }
}

bool CloseOfficeProcesses() {
  std::vector<win::KernelHandle> ending;
  bool allEnded = true;
  ForEachProcess([&](const PROCESSENTRY32& entry) {
    for (const char* name : officeProcessNames) {
      if (!IsListed(entry.szExeFile, name)) continue;
      win::KernelHandle process(
          OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
      const std::wstring which = L"process " + std::to_wstring(entry.th32ProcessID);
      if (!process) {
        win::TraceFailure(L"OpenProcess", which, GetLastError());
        allEnded = false;
      } else if (!TerminateProcess(process.get(), 0)) {
        win::TraceFailure(L"TerminateProcess", which, GetLastError());
        allEnded = false;
      } else {
        // Kept open so the wait below can tell when the process is gone.
        ending.push_back(std::move(process));
      }
    }
    return true;
  });
  // One deadline covers all waits. With three processes where the first takes 4 s, the other two
  // share the remaining 1 s, and once the deadline passes each is polled with 0 ms.
  const ULONGLONG deadline = GetTickCount64() + kEndWaitMs;
  for (const win::KernelHandle& process : ending) {
    const ULONGLONG now = GetTickCount64();
    // Guards the unsigned subtraction: a deadline already past gives 0 rather than a huge
    // wrap-around.
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (WaitForSingleObject(process.get(), left) != WAIT_OBJECT_0) {
      win::TraceProblem(L"a terminated Office process is still there", L"CloseOfficeProcesses");
      allEnded = false;
    }
  }
  return allEnded;
}

}  // namespace sys
