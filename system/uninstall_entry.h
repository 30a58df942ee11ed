// The product's record in the current user's list of installed programs, and the removal of
// the legacy product that came before it.
#pragma once
#include <string>

#include "system/removal.h"

namespace sys {

// Writes the eight values of the record for installDir (nothing when the key cannot be
// created); true when all eight were written. Texts are UTF-8. "UninstallString" names
// uninstaller, the copy only administrators can change; when that is empty, the install
// directory's own Uninstall.exe.
[[nodiscard]] bool WriteUninstallEntry(const std::string& version, const std::string& productName,
                                       const std::wstring& installDir,
                                       const std::wstring& uninstaller = {});

// True when a record with a non-empty "DisplayVersion" exists. Fills version and location
// (UTF-8) from values that fit their buffers (64 and 260 UTF-16 units); leaves both untouched
// when there is no record.
bool ReadInstalledCopy(std::string& version, std::string& location);

// Deletes the record (and the parent keys it leaves empty); a missing record is no failure.
void RemoveUninstallEntry(RemovalReport& report);

// Starts the legacy product's "_uninstall.bat" from its recorded location through explorer.exe,
// hidden, without waiting. Nothing when it has no record, when the location is not a
// legacy location, or when no such file is there.
void RemoveLegacyVersion();

// A recorded legacy location the installer (elevated) may start a batch file from: a
// drive-absolute path ("X:\...") ending with "\" of an existing directory. A relative path
// would resolve against the current directory, usually Downloads.
bool IsLegacyLocation(const std::wstring& location);

}  // namespace sys
