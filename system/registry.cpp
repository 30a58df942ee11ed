/*
 * Wraps registry writes with failure tracing, and removes keys or values together with the parent
 * keys they leave empty. Removals record real failures in a RemovalReport and treat a missing key
 * or value as done, while writes only trace. Both removal paths end in DeleteEmptyKeys, which
 * climbs from a key toward the root one level at a time.
 */
#include "system/registry.h"

#include "system/trace.h"

namespace sys {
namespace {

std::wstring KeyName(HKEY root, const std::wstring& path) {
  // Any root other than HKLM is named HKCU in traces and reports.
  return (root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + path;
}

bool Set(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size) {
  const LSTATUS status =
      RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) win::TraceFailure(L"RegSetValueExW", name, status);
  return status == ERROR_SUCCESS;
}

bool IsMissing(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// Removes root\path and then its parents while they are empty, stopping below "SOFTWARE".
void DeleteEmptyKeys(HKEY root, std::wstring path, REGSAM view) {
  // Example: "SOFTWARE\A\B" is tried, then "SOFTWARE\A". The loop ends at "SOFTWARE", which has no
  // backslash and is never deleted.
  while (path.find(L'\\') != std::wstring::npos) {
    {
      win::RegKey key;
      // A key that cannot be opened skips the emptiness test and is still handed to the delete
      // below, where a missing key counts as gone.
      if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
        key.release();
      } else {
        DWORD subkeys = 0;
        DWORD values = 0;
        // Any subkey or value left, or a failed query, stops the climb with nothing reported.
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys != 0 || values != 0) {
          return;
        }
      }
    }
    // RegDeleteKeyExW removes only a key without subkeys, and view selects the 32- or 64-bit
    // registry view.
    const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
    // Errors other than a missing key end the climb silently, because DeleteEmptyKeys has no
    // report to write to.
    if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) return;
    path.resize(path.rfind(L'\\'));
  }
}

}  // namespace

win::RegKey CreateKey(HKEY root, const std::wstring& path, REGSAM view) {
  win::RegKey key;
  const LSTATUS status = RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                         KEY_WRITE | view, nullptr, key.put(), nullptr);
  if (status != ERROR_SUCCESS) {
    key.release();
    win::TraceFailure(L"RegCreateKeyExW", KeyName(root, path), status);
  }
  return key;
}

bool SetString(HKEY key, const std::wstring& name, const std::wstring& value) {
  // The size includes the terminating NUL, so "abc" takes 8 bytes.
  return Set(key, name, REG_SZ, value.c_str(),
             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool SetDword(HKEY key, const std::wstring& name, DWORD value) {
  return Set(key, name, REG_DWORD, &value, sizeof value);
}

void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report) {
  {
    win::RegKey key;
    const LSTATUS opened =
        RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | view, key.put());
    if (opened != ERROR_SUCCESS) {
      key.release();
      if (!IsMissing(opened)) report.Failed(KeyName(root, path), static_cast<DWORD>(opened));
      return;
    }
    // Whatever someone added below the key goes with it: the whole key is the product's.
    const LSTATUS emptied = RegDeleteTreeW(key.get(), nullptr);
    if (emptied != ERROR_SUCCESS && !IsMissing(emptied)) {
      report.Failed(KeyName(root, path), static_cast<DWORD>(emptied));
      return;
    }
  }
  // The inner scope closes the handle before the key itself is deleted by name.
  const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
  if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) {
    report.Failed(KeyName(root, path), static_cast<DWORD>(deleted));
    return;
  }
  // The climb starts at the parent. A path with no backslash passes itself, and the loop then does
  // nothing.
  DeleteEmptyKeys(root, path.substr(0, path.rfind(L'\\')), view);
}

void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report) {
  {
    win::RegKey key;
    const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE | view, key.put());
    if (opened != ERROR_SUCCESS) {
      key.release();
      if (!IsMissing(opened)) report.Failed(KeyName(root, path), static_cast<DWORD>(opened));
      return;
    }
    const LSTATUS deleted = RegDeleteValueW(key.get(), value.c_str());
    if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) {
      report.Failed(KeyName(root, path) + L"\\" + value, static_cast<DWORD>(deleted));
      return;
    }
  }
  // The climb starts at the key itself, which may now hold no value.
  DeleteEmptyKeys(root, path, view);
}

}  // namespace sys
