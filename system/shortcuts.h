// Shell links (.lnk) through the shell's COM shell-link object.
#pragma once
#include <string>

#include "system/removal.h"
#include "win/result.h"

namespace sys {

// Writes (or replaces) linkPath pointing at target, with its folder as working directory, its
// first icon and the description. No box on failure (it is traced); done when the link was
// saved.
win::Result CreateShortcut(const std::wstring& target, const std::wstring& linkPath,
                           const std::wstring& description);

// The part of target before its last backslash, or the whole target when it has none.
std::wstring WorkingDirectoryOf(const std::wstring& target);

// Deletes linkPath when it is a shell link that starts target (compared without regard to
// case); a missing link, or one that starts anything else, is left alone.
void RemoveShortcut(const std::wstring& linkPath, const std::wstring& target,
                    RemovalReport& report);

}  // namespace sys
