// The one way the installer starts a program and waits for it (ShellExecuteExW, so that a
// "runas" start asks for elevation like Explorer does).
#pragma once
#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>

#include "win/handles.h"

namespace win {

struct ProgramStart {
  std::wstring file;              // full path
  const wchar_t* verb = L"open";  // or "runas"
  const wchar_t* parameters = nullptr;
  const wchar_t* directory = nullptr;  // working folder; null: the installer's
  int show = SW_SHOWNORMAL;
  // NOASYNC: the start is complete when the call returns, even from a thread that ends soon.
  ULONG mask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
};

// The started process, or an empty handle when it did not start (the reason is traced).
KernelHandle StartProgram(const ProgramStart& start);

// This program's own path (GetModuleFileNameW); empty when it cannot be read.
std::wstring OwnPath();

// Whether this process's window station is one a person sees (WinSta0 of a signed-in session),
// not a service's: there a window or a box waits for nobody. True when it cannot be told.
bool InteractiveDesktop();

// "DOMAIN\user" of this process's token; empty when it cannot be read.
std::wstring ProcessAccountName();
// "DOMAIN\user" (or "user" for a local one) of a SID; empty when it cannot be looked up.
std::wstring AccountName(PSID sid);

// Its exit code once it has ended within timeoutMs (INFINITE: however long it takes);
// nothing when it is still running or its code cannot be read.
std::optional<DWORD> WaitForExit(HANDLE process, DWORD timeoutMs);

}  // namespace win
