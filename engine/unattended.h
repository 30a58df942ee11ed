// An unattended run ("/S"): the same run as a click on the install button (start-up fetch, the
// install command's checks, the install run with integration and runtimes) with no window and
// no box, ending in an exit code a deployment tool understands (core::ExitCode).
#pragma once
#include "core/switches.h"

namespace engine {

class EngineState;

int RunUnattended(EngineState& state, const core::Switches& switches);

}  // namespace engine
