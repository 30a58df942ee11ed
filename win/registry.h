// One way to open, create, read and write a registry key: each failure to write is traced, a
// value is read only within its buffer.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "win/handles.h"

namespace win {

// "HKLM\path" or "HKCU\path": how traces and reports name a key.
std::wstring KeyName(HKEY root, const std::wstring& path);

// A status that says the key or value is not there (not a failure for a reader or a remover).
bool IsMissing(LSTATUS status);

// RegOpenKeyExW of root\path with the access (and view flags) given; an empty key when it
// fails, and the status in *status when asked.
RegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access, LSTATUS* status = nullptr);

// RegCreateKeyExW of root\path (non-volatile, KEY_WRITE with the view flags given); an empty
// key when it fails.
RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view = 0);

// A REG_SZ value with its terminating NUL, and a REG_DWORD; true when written.
bool SetString(HKEY key, const std::wstring& name, const std::wstring& value);
bool SetDword(HKEY key, const std::wstring& name, DWORD value);

// A REG_SZ value of at most maxUnits UTF-16 units (a longer one is not read): only what lies
// within them counts, so a value stored without its NUL cannot run past it. Nothing when
// missing, too long or of another type.
std::optional<std::wstring> ReadString(HKEY key, const wchar_t* name, std::size_t maxUnits);

// A REG_DWORD value; nothing when missing or of another type.
std::optional<DWORD> ReadDword(HKEY key, const wchar_t* name);

}  // namespace win
