// GDI+ shapes shared by the window paint and the elements.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include "core/ui_element.h"

namespace ui {

// Four 90-degree arcs in side x side squares at the corners of (x, y, w, h), starting at 180,
// 270, 0 and 90 degrees, closed.
inline void AddRoundedRect(Gdiplus::GraphicsPath& path, int x, int y, int w, int h, int side) {
  path.AddArc(x, y, side, side, 180, 90);
  path.AddArc(x + w - side, y, side, side, 270, 90);
  path.AddArc(x + w - side, y + h - side, side, side, 0, 90);
  path.AddArc(x, y + h - side, side, side, 90, 90);
  path.CloseFigure();
}

inline Gdiplus::RectF ToRectF(const core::Bounds& b) {
  return Gdiplus::RectF(static_cast<Gdiplus::REAL>(b.x), static_cast<Gdiplus::REAL>(b.y),
                        static_cast<Gdiplus::REAL>(b.width), static_cast<Gdiplus::REAL>(b.height));
}

// A bar of the given length with half-circle caps of diameter h.
inline void AddCapsule(Gdiplus::GraphicsPath& path, int x, int y, int length, int h) {
  path.AddArc(x, y, h, h, 90, 180);
  path.AddArc(x + length - h, y, h, h, 270, 180);
  path.CloseFigure();
}

}  // namespace ui
