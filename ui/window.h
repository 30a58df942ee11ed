// The installer window: start-up, the message loop and shutdown, and its shape.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/layout.h"
#include "engine/engine_state.h"

namespace ui {

// Everything between the entry point and the exit code: services, logo, class, window, its
// elements, install directory (chosenDir, "/D=", checked as "更改目录" checks it), shape, DWM,
// start-up fetch, message loop, shutdown.
int RunInstaller(engine::EngineState& state, HINSTANCE instance, int showCommand,
                 const std::optional<std::wstring>& chosenDir = std::nullopt);

// The scales the window is drawn with: the display's dots per inch, and the user's text size
// ("make text bigger", 100 to 225 %).
core::Scales ReadScales();

// Gives the window a rounded region for the given size (corner ellipse scaled from 10).
void ApplyRoundedRegion(HWND window, int width, int height);

}  // namespace ui
