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

// True when the groups every signed-in user has (Everyone, Authenticated Users, Users,
// INTERACTIVE) may add files and subdirectories by the descriptor's DACL, entries read in order
// (a denial before a grant holds). How a folder is judged where no user's token is at hand: a
// run as SYSTEM, whose own rights reach everywhere.
bool UsersGroupMayAddTo(PSECURITY_DESCRIPTOR descriptor);

// True when this process runs as SYSTEM (a deployment tool's service).
bool RunsAsSystem();

// True when a non-elevated user may add files and subdirectories there (run as SYSTEM: the
// Users group, UsersGroupMayAddTo) and it is no shared
// place (IsSharedInstallPlace); the directory then exists (created with its missing parents).
// Never shows a message.
bool CheckInstallDir(const std::wstring& path);

}  // namespace sys
