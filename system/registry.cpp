#include "system/registry.h"

#include "system/trace.h"

namespace sys {
namespace {

bool Set(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  const LSTATUS status =
      RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) win::TraceFailure(L"RegSetValueExW", name, status);
  return status == ERROR_SUCCESS;
}

}  // namespace

win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view) {
  win::RegKey key;
  const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_WRITE | view, nullptr, key.put(), nullptr);
  if (status != ERROR_SUCCESS) {
    key.release();
    win::TraceFailure(L"RegCreateKeyExW",
                      (root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + path, status);
  }
  return key;
}

bool SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
  return Set(key, name, REG_SZ, value.c_str(),
             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool SetDword(HKEY key, const std::wstring& name, DWORD value) {
  return Set(key, name, REG_DWORD, &value, sizeof value);
}

}  // namespace sys
