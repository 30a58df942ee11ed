// Registers the add-in with Office (VSTO add-in keys) and WPS (allow-list values).
#pragma once
#include <string>

#include "system/removal.h"
#include "win/result.h"

namespace sys {

// Writes the Word, Excel and PowerPoint add-in keys (both views of the machine hive, the plain
// and WOW6432Node paths, and the user hive) and the WPS, ET and WPP allow-list values, for
// installDir (ending with "\\"). Openings that fail are skipped (and traced); done when
// everything was written. Texts are UTF-8.
win::Result RegisterAddins(const std::string& productName, const std::string& description,
                           const std::wstring& installDir);

// Removes every add-in key and allow-list value RegisterAddins writes, in the same places, and
// the parent keys that are left empty. Missing ones are no failure.
void UnregisterAddins(RemovalReport& report);

}  // namespace sys
