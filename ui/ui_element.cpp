/*
 * Finds the element under a point.
 */
#include "ui/ui_element.h"

namespace ui {

UiElement* ElementAt(const std::vector<UiElement*>& elements, std::int32_t x, std::int32_t y) {
  for (UiElement* element : elements) {
    // The first match in list order wins; null and hidden entries are skipped.
    if (element != nullptr && element->visible && element->bounds.Contains(x, y)) return element;
  }
  return nullptr;
}

}  // namespace ui
