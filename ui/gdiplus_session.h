// GDI+ from start-up to shutdown. The window that keeps GDI+ objects (fonts, paint bitmaps,
// the logo) is destroyed before its session ends.
#pragma once
#include <windows.h>

namespace ui {

class GdiplusSession {
 public:
  // Loads gdiplus.dll from the system directory and starts it; started() tells whether it did.
  GdiplusSession();
  GdiplusSession(const GdiplusSession&) = delete;
  GdiplusSession& operator=(const GdiplusSession&) = delete;
  // Shuts GDI+ down.
  ~GdiplusSession();

  bool started() const { return token_ != 0; }

 private:
  ULONG_PTR token_ = 0;
};

}  // namespace ui
