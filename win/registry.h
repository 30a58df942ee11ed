// One way to open, create, read and write a registry key: each failure to write is traced, a
// value is read only within its buffer.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "win/handles.h"
#include "win/result.h"

namespace win {

// "HKLM\path" or "HKCU\path": how traces and reports name a key.
std::wstring KeyName(HKEY root, const std::wstring& path);

// A status that says the key or value is not there (not a failure for a reader or a remover).
bool IsMissing(LSTATUS status);

// RegOpenKeyExW of root\path with the access (and view flags) given; an empty key when it
// fails, and the status in *status when asked.
RegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access, LSTATUS* status = nullptr);

// RegCreateKeyExW of root\path (non-volatile, KEY_WRITE with the view flags given); an empty
// key when it fails, and the status in *status when asked.
RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view = 0, LSTATUS* status = nullptr);

// A REG_SZ value with its terminating NUL, and a REG_DWORD.
Result SetString(HKEY key, const std::wstring& name, const std::wstring& value);
Result SetDword(HKEY key, const std::wstring& name, DWORD value);

// A value's data as text, whatever its type (REG_SZ, REG_EXPAND_SZ unexpanded, or any other),
// up to its first NUL, read into maxUnits UTF-16 units: only what lies within them counts, so a
// value stored without its NUL cannot run past it. Nothing when missing or longer than that.
std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name, std::size_t maxUnits);

// A value's first 4 bytes as an unsigned number, whatever its type (REG_DWORD, REG_BINARY, ...);
// a shorter one is zero-extended. Nothing when missing or longer than 4 bytes.
std::optional<DWORD> ReadNumber(HKEY key, const wchar_t* name);

// A value's type and data size in bytes, without its data; nothing when it is missing.
struct ValueShape {
  DWORD type;
  DWORD size;
};
std::optional<ValueShape> QueryValueShape(HKEY key, const wchar_t* name);

}  // namespace win
