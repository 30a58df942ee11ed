// Creates and destroys the window's eight elements (from the element table and the layout).
#pragma once
#include "ui/layout.h"

namespace ui {

// Fills engine::elements and the element pointers, in table order, with the layout's bounds.
void CreateWindowElements(const WindowLayout& layout);

// Destroys every element and clears the list and the pointers.
void DestroyWindowElements();

}  // namespace ui
