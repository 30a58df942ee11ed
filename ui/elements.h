// The window's eight elements: made from the element table and the layout, owned here, found
// by id. Window thread only: other threads change what is on screen through the screen
// operations (ui/window_screen.h).
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/layout.h"
#include "core/ui_element.h"

namespace ui {

// In table order, which is also paint and hit-test order; empty before CreateWindowElements.
const std::vector<std::unique_ptr<core::UiElement>>& Elements();

// Makes every element of the table with the layout's bounds (replacing any made before).
void CreateWindowElements(const core::WindowLayout& layout);
// Destroys every element.
void DestroyWindowElements();

// The element with the id; null when there is none.
core::UiElement* FindElement(std::int32_t id);
// The same as the class T; null also when the element is of another class.
template <typename T>
T* Find(std::int32_t id) {
  return dynamic_cast<T*>(FindElement(id));
}

// First visible element under the client point, or null.
core::UiElement* ElementAt(std::int32_t x, std::int32_t y);

// Every function above checks that it runs on the thread that made the elements: another
// thread's touch is traced (a race with the window's painting), and ends the process while
// violations are fatal (the test programs make them so). Returns the previous setting.
void CheckWindowThread();
bool SetWindowThreadViolationsFatal(bool fatal);

}  // namespace ui
