/*
 * Removes the uninstaller's registry keys or single values, then climbs toward the root deleting
 * each parent left with no subkeys and no values. Each real failure is reported into a
 * RemovalReport. Opening keys, testing for a missing status and naming keys come from
 * win/registry.h. DeleteKeyAndEmptyParents empties and deletes the key before climbing from its
 * parent, while DeleteValueAndEmptyKeys deletes one value and climbs from the key itself.
 */
#include "system/registry_removal.h"

#include "win/registry.h"

namespace sys {
namespace {

// Removes root\path and then its parents while they are empty, stopping below "SOFTWARE".
void DeleteEmptyKeys(HKEY root, std::wstring path, REGSAM view) {
  while (path.find(L'\\') != std::wstring::npos) {
    // A key that cannot be opened skips the emptiness test, and the delete below decides.
    if (const win::RegKey key = win::OpenKey(root, path, KEY_READ | view)) {
      DWORD subkeys = 0;
      DWORD values = 0;
      if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                           &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
          subkeys != 0 || values != 0) {
        return;
      }
    }
    const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
    // Errors other than a missing key stop the climb without a report.
    if (deleted != ERROR_SUCCESS && !win::IsMissing(deleted)) return;
    // Example: "SOFTWARE\A\B" becomes "SOFTWARE\A", then "SOFTWARE", where the loop ends.
    path.resize(path.rfind(L'\\'));
  }
}

}  // namespace

void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report) {
  {
    LSTATUS opened = ERROR_SUCCESS;
    const win::RegKey key = win::OpenKey(root, path, KEY_READ | KEY_WRITE | DELETE | view, &opened);
    if (!key) {
      // opened carries OpenKey's status, and a missing key is no failure.
      if (!win::IsMissing(opened)) report.Failed(win::KeyName(root, path), opened);
      return;
    }
    // Whatever someone added below the key goes with it: the whole key is the product's.
    const LSTATUS emptied = RegDeleteTreeW(key.get(), nullptr);
    if (emptied != ERROR_SUCCESS && !win::IsMissing(emptied)) {
      report.Failed(win::KeyName(root, path), static_cast<DWORD>(emptied));
      return;
    }
  }
  // The key handle was closed with the inner scope before the key is deleted by name.
  const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
  if (deleted != ERROR_SUCCESS && !win::IsMissing(deleted)) {
    report.Failed(win::KeyName(root, path), static_cast<DWORD>(deleted));
    return;
  }
  // The climb starts at the parent. A path without a backslash passes itself, and the loop does
  // nothing.
  DeleteEmptyKeys(root, path.substr(0, path.rfind(L'\\')), view);
}

void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report) {
  {
    LSTATUS opened = ERROR_SUCCESS;
    const win::RegKey key = win::OpenKey(root, path, KEY_SET_VALUE | view, &opened);
    if (!key) {
      if (!win::IsMissing(opened)) report.Failed(win::KeyName(root, path), opened);
      return;
    }
    const LSTATUS deleted = RegDeleteValueW(key.get(), value.c_str());
    if (deleted != ERROR_SUCCESS && !win::IsMissing(deleted)) {
      report.Failed(win::KeyName(root, path) + L"\\" + value, static_cast<DWORD>(deleted));
      return;
    }
  }
  // The climb starts at the key itself, which may now be empty.
  DeleteEmptyKeys(root, path, view);
}

}  // namespace sys
