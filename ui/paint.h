// The installer window's painting.
#pragma once
#include <windows.h>

namespace ui {

// Paints the invalid part of the window (WM_PAINT).
void PaintWindow(HWND window);
// Deletes the bitmaps that paints keep; GdiplusSession calls it before GDI+ shuts down.
void ReleasePaintBuffers();

}  // namespace ui
