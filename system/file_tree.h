// Folder and file helpers of the install run.
#pragma once
#include <windows.h>

#include <string>

namespace sys {

// Creates the folder that will hold path (and its parents); true when it exists afterwards.
bool CreateParentFolders(const std::wstring& path);

// A shell folder of the user (SHGetFolderPathW with a CSIDL, current path), without a trailing
// "\\"; empty when it cannot be determined.
std::wstring ShellFolder(int csidl);

// Copies every byte of from (from its start) to to; true when all were written.
bool CopyAllBytes(HANDLE from, HANDLE to);

// The bytes of file from where it stands to its end (empty for no file); a read that fails
// ends them there.
std::string ReadAllBytes(HANDLE file);

}  // namespace sys
