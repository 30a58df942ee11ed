// The installer window: start-up, the message loop and shutdown; its window procedure.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

namespace ui {

// Window thread only: the scale of every drawn size (dots per inch / 96), set at start-up, and
// whether the advanced panel (install directory) is open.
extern float dpiScale;
extern bool advancedExpanded;

// Everything between the entry point and the exit code: services, logo, class, window, the
// eight elements, install directory (chosenDir, "/D=", checked as "更改目录" checks it), shape,
// DWM, start-up fetch, message loop, shutdown.
int RunInstaller(HINSTANCE instance, int showCommand,
                 const std::optional<std::wstring>& chosenDir = std::nullopt);

// The install command's change of the controls once the run may start: the install and
// change-directory buttons disabled, the agreement hidden, the advanced panel closed; painted
// before it returns.
void ShowInstallBegun(HWND window);

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the invalid part of the window (WM_PAINT).
void PaintWindow(HWND window);
// Deletes the bitmaps that paints keep; GdiplusSession calls it before GDI+ shuts down.
void ReleasePaintBuffers();

// Gives the window a rounded region for the given size (corner ellipse scaled from 10).
void ApplyRoundedRegion(HWND window, int width, int height);

}  // namespace ui
