// The start-up thread: fetches install.json, names the product and labels the install button.
#pragma once
#include <windows.h>

namespace engine {

// Thread body, started once after the window and its elements exist. Returns 0.
DWORD WINAPI StartupFetch(LPVOID);

}  // namespace engine
