// Keeps the install directory fit for an ordinary (non-elevated) user.
#pragma once
#include <windows.h>

#include <string>

namespace sys {

// The place CheckInstallDir judges: path itself when it exists, else its nearest existing
// ancestor (a bare "X:" becomes "X:\"); empty when the walk runs out of separators.
std::wstring NearestExistingPlace(const std::wstring& path);

// True when the descriptor lets the process's user add files and subdirectories with
// Administrators as a deny-only group and no privileges (the rights Office runs with).
bool OrdinaryUserMayAddTo(PSECURITY_DESCRIPTOR descriptor);

// True when path lies in a folder that other users share: a drive root, %ProgramData%,
// %PUBLIC% (Users\Public), %WINDIR% (SYSTEM's own profile is below it) or a temp folder, or
// below one of them.
bool IsSharedInstallPlace(const std::wstring& path);

// True when a non-elevated user may add files and subdirectories there and it is no shared
// place (IsSharedInstallPlace); the directory then exists (created with its missing parents).
// Never shows a message.
bool CheckInstallDir(const std::wstring& path);

}  // namespace sys
