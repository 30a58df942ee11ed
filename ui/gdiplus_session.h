// GDI+ from start-up to shutdown, with what the window keeps drawn in between (fonts, paint
// bitmaps, the logo), which must go before GDI+ does.
#pragma once
#include <windows.h>

namespace ui {

class GdiplusSession {
 public:
  // Loads gdiplus.dll from the system directory and starts it; started() tells whether it did.
  GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  // Releases the cached fonts, paint bitmaps and the logo, then shuts GDI+ down.
  ~GdiplusSession();

  bool started() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace ui
