// Finds and ends the Office, WPS and add-in programs that could hold the add-in's files open.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace sys {

// Executable names compared case-insensitively with each running process's own name.
inline constexpr std::array<const char*, 11> officeProcessNames = {
    "WINWORD.EXE", "EXCEL.EXE",        "POWERPNT.EXE",        "WPS.EXE",
    "ET.EXE",      "WPP.EXE",          "ZORUVUDEZEZEVIZ.EXE", "ZEVODURU.EXE",
    "SORREL.EXE",  "RUDoradUzora.exe", "RADIVER.exe"};

// True as soon as one running process has a listed name; false when none or no snapshot.
bool IsOfficeRunning();

// The running processes with a listed name, as "NAME.EXE (pid N)".
std::vector<std::string> RunningOfficeProcesses();
// One "[进程 PROCESS]" line of the run's log for each of them: what stood in the way.
void LogOfficeProcesses();

// Terminates (exit code 0) every running process with a listed name, and waits up to 5 s for
// them to be gone (termination itself does not wait, and their files are free only then).
// False when one could not be ended or was still there after the wait.
bool CloseOfficeProcesses();

}  // namespace sys
