// The window's fonts, made once per family and size: a GDI+ font looks its family up in the
// system's font list when it is made, a cost that each paint would otherwise pay again.
// Window thread only.
#pragma once
#include <windows.h>

#include <gdiplus.h>

namespace ui {

// "Microsoft YaHei", regular, emPixels high.
const Gdiplus::Font& TextFont(float emPixels);
// "Arial", regular: the registered mark beside the logo.
const Gdiplus::Font& MarkFont(float emPixels);

// Deletes every font made so far; GdiplusSession calls it before GDI+ shuts down.
void ReleaseFonts();

}  // namespace ui
