// Data built into an exe as an RCDATA resource (the logo, the manifest key).
#pragma once
#include <windows.h>

#include <string_view>

namespace win {

// The bytes of module's RCDATA resource name (an id through MAKEINTRESOURCEW); empty when it
// has none. They stay valid while the module is loaded.
std::string_view RcData(HMODULE module, const wchar_t* name);

}  // namespace win
