// The installer window's painting.
#pragma once
#include <windows.h>

#include <optional>
#include <string>

#include "win/handles.h"

namespace ui {

// A memory DC with a bitmap of its own selected into it, kept from one paint to the next.
class BufferDc {
 public:
  BufferDc() = default;
  BufferDc(const BufferDc&) = delete;
  BufferDc& operator=(const BufferDc&) = delete;
  ~BufferDc() { Reset(); }

  // The DC with a bitmap like `like`'s of the given size; a new one (contents undefined, *made
  // set) when there was none or its size differs. Null when GDI has no room for it.
  HDC For(HDC like, int width, int height, bool* made = nullptr);
  void Reset();

 private:
  win::MemoryDc dc_;
  win::GdiBitmap bitmap_;
  std::optional<win::SelectedObject> selected_;  // the bitmap in the DC until Reset
  int width_ = 0;
  int height_ = 0;
};

// The two bitmaps a window paints through: the parts that never change while the window keeps
// its size, scale, colours and title (background, border, logo, title), and the buffer a paint
// composes in before its one copy to the screen.
struct PaintBuffers {
  BufferDc staticLayer;
  std::wstring staticName;
  bool staticValid = false;  // cleared when the size, the colours or the name change
  BufferDc back;
};

// Paints the invalid part of the window (WM_PAINT).
void PaintWindow(HWND window);

}  // namespace ui
