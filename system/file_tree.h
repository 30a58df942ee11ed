// Folder operations: a run's staging folder is created on demand and removed whole; the
// uninstaller removes the folders the product leaves empty.
#pragma once
#include <string>

namespace sys {

// Creates the folder that will hold path (and its parents); true when it exists afterwards.
bool CreateParentFolders(const std::wstring& path);

// A shell folder of the user (SHGetFolderPathW with a CSIDL, current path), without a trailing
// "\\"; empty when it cannot be determined.
std::wstring ShellFolder(int csidl);

// Deletes dir and everything below it (read-only files too); true when nothing of it is left.
// Links to folders are removed, never followed.
bool RemoveTree(const std::wstring& dir);

// Removes dir and then each parent folder while it is empty, stopping at stopAt (never
// removed) or at the first folder that is not empty. Paths without a trailing "\\".
void RemoveEmptyFolders(std::wstring dir, const std::wstring& stopAt);

}  // namespace sys
