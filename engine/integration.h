// The second half of an install run: registration, uninstall entry, fonts, shortcuts, runtimes,
// the manifest's command and completion.
#pragma once
#include "engine/install_worker.h"

namespace engine {

class EngineState;

// Integration steps and completion (registration to the final message box).
void RunIntegration(EngineState& state, const RunValues& run);

}  // namespace engine
