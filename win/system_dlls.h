// DLLs that Windows does not map from KnownDLLs (WinINet, GDI+, DWM, WinTrust) are delay-loaded
// or looked up at run time, and always from the system directory: the elevated installer
// usually starts from a Downloads folder, where anyone can leave a DLL of the same name.
#pragma once
#include <windows.h>

#include <string>

namespace win {

// First thing in WinMain: no later load searches the program's folder or the current directory.
void RestrictDllSearchToSystem();

// The named DLL from the system directory only; null when it is not there or cannot load.
// The module stays loaded for the life of the process (a delay-loaded import needs that).
HMODULE LoadSystemDll(const wchar_t* name);

// The system directory (System32), without a trailing "\\"; empty when it cannot be read.
std::wstring SystemDirectory();

}  // namespace win
