/*
 * Builds window elements from table rows and finds the element under a point. MakeElement picks
 * the concrete class by the row's kind and copies the checkbox texts. It then sets id, state and
 * visible from the row for every kind. ElementAt scans the list in order and skips null entries,
 * hidden elements and static texts.
 */
#include "core/ui_element.h"

#include "core/element_table.h"

namespace core {

std::unique_ptr<UiElement> MakeElement(const ElementRow& row) {
  std::unique_ptr<UiElement> element;
  switch (row.kind) {
    case ElementKind::PrimaryButton:
    case ElementKind::LinkButton:
      element = std::make_unique<ButtonElement>(row.id, row.kind == ElementKind::PrimaryButton,
                                                row.label);
      break;
    case ElementKind::Checkbox: {
      auto box = std::make_unique<CheckboxElement>();
      box->label = row.label;
      box->prefixText = row.prefixText;
      box->linkText = row.linkText;
      box->checked = row.checked;
      element = std::move(box);
      break;
    }
    case ElementKind::CloseButton:
      element = std::make_unique<CloseButtonElement>();
      break;
    case ElementKind::ProgressBar:
      element = std::make_unique<ProgressBarElement>();
      break;
    case ElementKind::VersionTag:
      element = std::make_unique<VersionTagElement>();
      break;
    case ElementKind::StaticText:
      element = std::make_unique<StaticTextElement>();
      break;
  }
  // This runs after construction for every kind, so the row's visible overrides the true that
  // ButtonElement's constructor sets.
  element->id = row.id;
  element->state = row.state;
  element->visible = row.visible;
  return element;
}

UiElement* ElementAt(const std::vector<std::unique_ptr<UiElement>>& elements, std::int32_t x,
                     std::int32_t y) {
  for (const std::unique_ptr<UiElement>& element : elements) {
    // An earlier element wins where bounds overlap. Bounds are half-open, so x 10 and width 20 hit
    // x 10 through 29 but not 30.
    if (element && element->visible && element->Interactive() && element->bounds.Contains(x, y))
      return element.get();
  }
  return nullptr;
}

}  // namespace core
