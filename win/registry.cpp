/*
 * Thin wrappers over the registry API. Keys come back in RegKey handles that are empty on failure.
 * Writes return a Result and trace their failures. Reads give std::optional, empty when the value
 * is missing or does not fit the caller's buffer.
 */
#include "win/registry.h"

#include <cwchar>

#include "win/trace.h"

namespace win {

std::wstring KeyName(HKEY root, const std::wstring& path) {
  // Any root other than HKEY_LOCAL_MACHINE is named HKCU.
  return (root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + path;
}

bool IsMissing(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

RegKey OpenKey(HKEY root, const std::wstring& path, REGSAM access, LSTATUS* status) {
  RegKey key;
  const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, access, key.put());
  if (opened != ERROR_SUCCESS) key.release();  // nothing to close on failure
  if (status != nullptr) *status = opened;
  return key;
}

RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view, LSTATUS* status) {
  RegKey key;
  const LSTATUS created = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_WRITE | view, nullptr, key.put(), nullptr);
  if (created != ERROR_SUCCESS) {
    key.release();
    TraceFailure(L"RegCreateKeyExW", KeyName(root, path), created);
  }
  if (status != nullptr) *status = created;
  return key;
}

namespace {

Result Set(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  const LSTATUS status =
      RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (status == ERROR_SUCCESS) return Result::Done();
  TraceFailure(L"RegSetValueExW", name, status);
  return Result::Failed(static_cast<DWORD>(status));
}

}  // namespace

Result SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
  // The size counts the terminating NUL and is in bytes: "abc" is stored as 4 units, 8 bytes.
  return Set(key, name, REG_SZ, value.c_str(),
             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

Result SetDword(HKEY key, const std::wstring& name, DWORD value) {
  return Set(key, name, REG_DWORD, &value, sizeof value);
}

std::optional<std::wstring> ReadText(HKEY key, const wchar_t* name, std::size_t maxUnits) {
  std::wstring buffer(maxUnits, L'\0');
  DWORD size = static_cast<DWORD>(maxUnits * sizeof(wchar_t));
  // A value larger than the buffer makes RegQueryValueExW fail with ERROR_MORE_DATA, so it gives
  // nothing rather than a cut-short text.
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  // The buffer starts as all NULs, so the text ends at the data's first NUL or at maxUnits. With
  // maxUnits 4, a stored "abcd" without a NUL still reads as "abcd".
  return std::wstring(buffer.c_str(), wcsnlen(buffer.c_str(), maxUnits));
}

std::optional<DWORD> ReadNumber(HKEY key, const wchar_t* name) {
  // value starts at zero, so a 2-byte value with bytes 34 12 reads as 0x1234. More than 4 bytes
  // fails with ERROR_MORE_DATA.
  DWORD value = 0;
  DWORD size = sizeof value;
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  return value;
}

std::optional<ValueShape> QueryValueShape(HKEY key, const wchar_t* name) {
  ValueShape shape{};
  if (RegQueryValueExW(key, name, nullptr, &shape.type, nullptr, &shape.size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return shape;
}

}  // namespace win
