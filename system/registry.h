// The registry writes of the installer's integration steps (each failure traced), and the
// uninstaller's removals: a key or a value goes, and so does every parent key it leaves empty.
#pragma once
#include <windows.h>

#include <string>

#include "system/handles.h"
#include "system/removal.h"

namespace sys {

// RegCreateKeyExW of root\path (non-volatile, KEY_WRITE with the view flags given); an empty
// key when it fails.
win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view = 0);

// A REG_SZ value with its terminating NUL, and a REG_DWORD; true when written.
bool SetString(HKEY key, const std::wstring& name, const std::wstring& value);
bool SetDword(HKEY key, const std::wstring& name, DWORD value);

// Deletes root\\path (in the registry view of view) with everything below it, then each parent
// up to, not including, "SOFTWARE" that has no subkey and no value left. A missing key is no
// failure.
void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report);

// Deletes one value of root\\path, then the key and its parents as above when they are empty.
void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report);

}  // namespace sys
