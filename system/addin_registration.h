// Registers the add-in with Office (VSTO add-in keys) and WPS (allow-list values).
#pragma once
#include <string>

namespace sys {

// Writes the Word, Excel and PowerPoint add-in keys (both views of the machine hive, the plain
// and WOW6432Node paths, and the user hive) and the WPS, ET and WPP allow-list values, for
// installDir. Openings that fail are skipped silently. Texts are UTF-8.
void RegisterAddins(const std::string& productName, const std::string& description);

}  // namespace sys
