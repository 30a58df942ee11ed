// The product's record in the current user's list of installed programs, and the removal of
// the legacy product that came before it.
#pragma once
#include <optional>
#include <string>

#include "system/removal.h"
#include "win/result.h"

namespace sys {

// Writes the eight values of the record for installDir (nothing when the key cannot be
// created); done when all eight were written, else the first failure's code. Texts are UTF-8.
// "UninstallString" names uninstaller (in quotes), the copy only administrators can change; when
// that is empty, the install directory's own Uninstall.exe.
win::Result WriteUninstallEntry(const std::string& version, const std::string& productName,
                                const std::wstring& installDir,
                                const std::wstring& uninstaller = {});

// What the uninstall record says (UTF-8), each value only when it fits its buffer (64 and 260
// UTF-16 units), else empty.
struct InstalledCopy {
  std::string version;
  std::string location;
};
// The record's values; nothing when there is no record. Only for showing and removing the
// entry: where the product is and which version it is come from the protected record.
std::optional<InstalledCopy> ReadUninstallRecord();

// Deletes the record (and the parent keys it leaves empty); a missing record is no failure.
void RemoveUninstallEntry(RemovalReport& report);

// Starts the legacy product's "_uninstall.bat" from its recorded location through the desktop
// shell as the signed-in user (never elevated: the location and the batch file are the user's
// own), hidden, without waiting. Nothing when it has no record, when the location is not a
// legacy location, when no such file is there, or when the shell cannot start it as the user.
void RemoveLegacyVersion();

// A recorded legacy location the installer (elevated) may start a batch file from: a
// drive-absolute path ("X:\...") ending with "\" of an existing directory. A relative path
// would resolve against the current directory, usually Downloads.
bool IsLegacyLocation(const std::wstring& location);

}  // namespace sys
