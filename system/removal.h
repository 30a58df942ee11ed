// What an uninstall could not remove, and the registry removals it shares: a key or a value
// goes, and so does every parent key it leaves empty.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace sys {

// Each entry names what stayed and why, in the system's language ("<what>：<reason>").
struct RemovalReport {
  std::vector<std::wstring> failures;
  void Failed(const std::wstring& what, DWORD error);
};

// The system's own text for an error code (WinINet's for its codes), without the trailing line
// break; empty when there is none.
std::wstring SystemMessage(DWORD error);

// Deletes root\path (in the registry view of view) with everything below it, then each parent
// up to, not including, "SOFTWARE" that has no subkey and no value left. A missing key is no
// failure.
void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report);

// Deletes one value of root\path, then the key and its parents as above when they are empty.
void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report);

}  // namespace sys
