// Shell links (.lnk) through the shell's COM shell-link object.
#pragma once
#include <string>

namespace sys {

// Writes (or replaces) linkPath pointing at target, with its folder as working directory, its
// first icon and the description. Silent on failure.
void CreateShortcut(const std::wstring& target, const std::wstring& linkPath,
                    const std::wstring& description);

// The part of target before its last backslash, or the whole target when it has none.
std::wstring WorkingDirectoryOf(const std::wstring& target);

}  // namespace sys
