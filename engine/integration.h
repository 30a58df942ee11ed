// The second half of an install run: registration, uninstall entry, fonts, shortcuts, runtimes,
// the manifest's command and completion.
#pragma once
#include "engine/install_worker.h"

namespace engine {

class EngineState;

// Integration steps and completion (registration to the final message box).
void RunIntegration(EngineState& state, const RunValues& run);

// Ends the run because the record only administrators can change cannot be kept: the "安装错误"
// box, nothing registered (an unattended run exits with its own code).
void EndWithoutRecord(EngineState& state);

}  // namespace engine
