// The start-up thread: fetches install.json, names the product and labels the install button.
#pragma once
#include <windows.h>

namespace engine {

class EngineState;

// Thread body (its parameter the EngineState), started once after the window and its elements
// exist: FetchOffer, unless the window was closed meanwhile. Returns 0.
DWORD WINAPI StartupFetch(LPVOID state);

// Fetches install.json and its signature (every attempt together within the start-up budget)
// on the calling thread, reads the offer once into the model and ends in one of the phases
// Ready, Unreachable or Rejected, each failure with its box.
void FetchOffer(EngineState& state);

// The start-up budget in milliseconds (90 s); replaced by tests. Returns the previous one.
unsigned long SetStartupFetchBudget(unsigned long milliseconds);

}  // namespace engine
