// Installs the add-in's TrueType fonts for the current user.
#pragma once
#include <string>
#include <vector>

#include "system/removal.h"
#include "win/result.h"

namespace sys {

// The ".ttf" file names that paths (relative, "\" separators, as the file list has them) list
// directly in "fonts\": the product's fonts. Whatever else that folder holds is not.
std::vector<std::wstring> FontFileNames(const std::vector<std::wstring>& paths);

// Copies each of fontNames (FontFileNames of the run's list) from installDir + "fonts\" into
// the per-user fonts folder, loads each copy and registers it as "NAME (TrueType)" under the
// user's Fonts key, then broadcasts WM_FONTCHANGE once. Each is read relative to the held
// "fonts" folder: a link, or a file with other names (a hard link), is not copied (traced).
// installDir ends with "\". No box on a failure (each is traced); done when every font was
// installed, also when there is none.
win::Result InstallFonts(const std::wstring& installDir,
                         const std::vector<std::wstring>& fontNames);

// Undoes InstallFonts for the font files named (file names, "X.ttf"): each copy in the
// per-user fonts folder is released, its "NAME (TrueType)" value deleted when it names that
// copy, the copy deleted; then one WM_FONTCHANGE, and the folder removed when left empty.
void UninstallFonts(const std::vector<std::wstring>& fileNames, RemovalReport& report);

}  // namespace sys
