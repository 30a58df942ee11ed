// The registry writes of the installer's integration steps, each failure traced.
#pragma once
#include <windows.h>

#include <string>

#include "system/handles.h"

namespace sys {

// RegCreateKeyExW of root\path (non-volatile, KEY_WRITE with the view flags given); an empty
// key when it fails.
win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view = 0);

// A REG_SZ value with its terminating NUL, and a REG_DWORD; true when written.
bool SetString(HKEY key, const std::wstring& name, const std::wstring& value);
bool SetDword(HKEY key, const std::wstring& name, DWORD value);

}  // namespace sys
