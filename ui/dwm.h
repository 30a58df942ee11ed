// The Desktop Window Manager's frame and corners, from dwmapi.dll in the system directory,
// looked up at run time: where it is missing each call does nothing.
#pragma once
#include <windows.h>

namespace ui::dwm {

bool CompositionEnabled();
// Extends the frame by margin pixels on every side into the client area (-1: the whole sheet).
void ExtendFrame(HWND window, int margin);
// Asks Windows 11 for rounded corners (DWMWA_WINDOW_CORNER_PREFERENCE = DWMWCP_ROUND).
void PreferRoundCorners(HWND window);

}  // namespace ui::dwm
