// A running program cannot delete its own file; how the uninstaller goes depends on where it
// runs:
// - the copy in the protected record's folder is deleted by path once it has exited: only
//   administrators can change that folder, so the path still names the same file then;
// - the install directory's own is handed, by handle, to the protected record's copy, started as
//   a helper; the helper deletes it, and the folders left empty, once this process has ended,
//   and then itself when the record has gone. Nothing is resolved again in the user's folder,
//   and nothing that stands at the install directory's name runs.
#pragma once
#include <string>
#include <vector>

namespace uninstall {

// Deletes file and then each folder when empty, after this process has exited, from a hidden
// command processor of the system directory; where that cannot start, at the next restart.
// Only for paths in folders ordinary users cannot change.
void DeleteAfterExit(const std::wstring& file, const std::vector<std::wstring>& folders);

// After a complete removal (the record is gone): the protected record's uninstaller copy goes,
// with its folder and the Veldan folder above it when they are empty. When self is that copy,
// after exit. While a record is kept, nothing happens.
void RemoveProtectedUninstaller(const std::wstring& self);

// Starts the protected copy as the helper for self, the running uninstaller inside installDir
// (ending "\"). False when it could not be started, or there is no protected copy (traced): the
// file then stays.
bool HandOverAfterExit(const std::wstring& self, const std::wstring& installDir);

// The helper's switch, and its work: argument is the whole switch as HandOverAfterExit wrote
// it, self the helper's own path. Returns its exit code.
inline constexpr wchar_t kHandOverSwitch[] = L"/FINISH=";
int FinishHandOver(const std::wstring& argument, const std::wstring& self);

}  // namespace uninstall
