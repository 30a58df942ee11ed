#include "core/ui_element.h"

namespace core {

UiElement* ElementAt(const std::vector<std::unique_ptr<UiElement>>& elements, std::int32_t x,
                     std::int32_t y) {
  for (const std::unique_ptr<UiElement>& element : elements) {
    if (element && element->visible && element->Interactive() && element->bounds.Contains(x, y))
      return element.get();
  }
  return nullptr;
}

}  // namespace core
