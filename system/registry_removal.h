// The uninstaller's registry removals: a key or a value goes, and so does every parent key it
// leaves empty.
#pragma once
#include <windows.h>

#include <string>

#include "system/removal.h"

namespace sys {

// Deletes root\\path (in the registry view of view) with everything below it, then each parent
// up to, not including, "SOFTWARE" that has no subkey and no value left. A missing key is no
// failure.
void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report);

// Deletes one value of root\\path, then the key and its parents as above when they are empty.
void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report);

}  // namespace sys
