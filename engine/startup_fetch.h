// The start-up thread: fetches install.json, names the product and labels the install button.
#pragma once
#include <windows.h>

namespace engine {

// Thread body, started once after the window and its elements exist. Returns 0. The fetch of
// install.json and its signature, every attempt together, ends within the start-up budget.
DWORD WINAPI StartupFetch(LPVOID);

// The start-up budget in milliseconds (90 s); replaced by tests. Returns the previous one.
unsigned long SetStartupFetchBudget(unsigned long milliseconds);

}  // namespace engine
