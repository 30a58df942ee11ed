// Installs the add-in's TrueType fonts for the current user.
#pragma once
#include <string>

namespace sys {

// Copies installDir + "fonts\*.ttf" into the per-user fonts folder, loads each copy and
// registers it as "NAME (TrueType)" under the user's Fonts key, then broadcasts WM_FONTCHANGE
// once. installDir ends with "\". Silent on every failure; nothing without .ttf files.
void InstallFonts(const std::wstring& installDir);

}  // namespace sys
