// How the window draws its elements: one function over the element's kind, with GDI+, into the
// window's off-screen buffer.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <cstdint>

#include "core/ui_element.h"

namespace ui {

// Draws element at its bounds; nothing when it is hidden. clientWidth places what is aligned to
// the right edge (the version tag, whose bounds are set here from its text).
void DrawElement(Gdiplus::Graphics& graphics, core::UiElement& element, int clientWidth);

// True when (px, py) lies on the checkbox's underlined link text; measures as the drawing does.
bool OnCheckboxLink(const core::CheckboxElement& box, std::int32_t px, std::int32_t py,
                    Gdiplus::Graphics& graphics);

}  // namespace ui
