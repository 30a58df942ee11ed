// How the window draws its elements: one function over the element's kind, with GDI+, into the
// window's off-screen buffer, in the window's colours and sizes.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <string>

#include "core/ui_element.h"

namespace ui {

class InstallerWindow;

// Draws element at its bounds; nothing when it is hidden.
void DrawElement(Gdiplus::Graphics& graphics, const core::UiElement& element,
                 const InstallerWindow& window);

// The focus ring around the focused control, when the window shows it.
void DrawFocusRing(Gdiplus::Graphics& graphics, const InstallerWindow& window);

// Width and height of a UTF-8 text in the font with no layout bounds.
Gdiplus::SizeF MeasureText(Gdiplus::Graphics& graphics, const std::string& text,
                           const Gdiplus::Font& font);

// Where the checkbox draws its underlined link text.
struct CheckboxLink {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};
CheckboxLink MeasureCheckboxLink(const core::CheckboxElement& box, Gdiplus::Graphics& graphics,
                                 const InstallerWindow& window);

// True when (px, py) lies on the checkbox's underlined link text; measures as the drawing does.
bool OnCheckboxLink(const core::CheckboxElement& box, std::int32_t px, std::int32_t py,
                    Gdiplus::Graphics& graphics, const InstallerWindow& window);

}  // namespace ui
