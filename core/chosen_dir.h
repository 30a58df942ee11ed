// A folder someone names for the install ("/D=", or the folder chooser): made one plain full
// path before anything is checked, so that the same folder is always written the same way
// (InstallLocation, the add-in keys and the record name it), and refused with its own reason
// when it cannot be one.
#pragma once
#include <string>
#include <string_view>

namespace core {

enum class ChosenDirProblem {
  None,
  Empty,
  Relative,  // not "X:\..." (a bare name, "C:name" or "\name" depend on the working folder)
  Network,   // "\\server\share" or "\\?\": the product's files must be on a local disk
  Space,     // Office and WPS add-in paths with a space are not loaded (the folder chooser's rule)
};

struct ChosenDir {
  std::wstring path;  // "X:\a\b" (no separator at the end), or "X:\" for a drive's root
  ChosenDirProblem problem = ChosenDirProblem::None;
};

// "/" as "\", doubled separators as one, "." and ".." resolved, no separator at the end.
ChosenDir NormalChosenDir(std::wstring_view given);

// True when two normal paths name the same folder (ASCII letter case ignored, as Windows
// compares names); a trailing separator on either is ignored.
bool SameFolder(std::wstring_view a, std::wstring_view b);

}  // namespace core
