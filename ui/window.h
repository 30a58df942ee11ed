// The installer window: start-up, the message loop and shutdown, and its shape.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "core/layout.h"
#include "engine/engine_state.h"

namespace ui {

// Window thread only: the scale of every drawn size (dots per inch / 96), set at start-up, and
// whether the advanced panel (install directory) is open.
extern float dpiScale;
extern bool advancedExpanded;

// A size of the window's design (at 96 dots per inch) in pixels at dpiScale.
inline int ScaledPx(float designSize) { return core::Scaled(dpiScale, designSize); }

// Everything between the entry point and the exit code: services, logo, class, window, the
// eight elements, install directory (chosenDir, "/D=", checked as "更改目录" checks it), shape,
// DWM, start-up fetch, message loop, shutdown.
int RunInstaller(engine::EngineState& state, HINSTANCE instance, int showCommand,
                 const std::optional<std::wstring>& chosenDir = std::nullopt);

// Gives the window a rounded region for the given size (corner ellipse scaled from 10).
void ApplyRoundedRegion(HWND window, int width, int height);

}  // namespace ui
