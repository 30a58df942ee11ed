#include "ui/elements.h"

#include "core/element_table.h"
#include "ui/window_screen.h"

namespace ui {
namespace {

std::vector<std::unique_ptr<core::UiElement>> elements;

std::unique_ptr<core::UiElement> Make(const core::ElementRow& row) {
  switch (row.kind) {
    case core::ElementKind::PrimaryButton:
      return std::make_unique<core::ButtonElement>(row.id, true, row.label);
    case core::ElementKind::LinkButton:
      return std::make_unique<core::ButtonElement>(row.id, false, row.label);
    case core::ElementKind::Checkbox: {
      auto box = std::make_unique<core::CheckboxElement>();
      box->label = row.label;
      box->prefixText = row.prefixText;
      box->linkText = row.linkText;
      box->checked = row.checked;
      return box;
    }
    case core::ElementKind::CloseButton:
      return std::make_unique<core::CloseButtonElement>();
    case core::ElementKind::ProgressBar:
      return std::make_unique<core::ProgressBarElement>();
    case core::ElementKind::VersionTag:
      return std::make_unique<core::VersionTagElement>();
  }
  return nullptr;
}

core::Bounds BoundsFor(std::int32_t id, const core::WindowLayout& l) {
  switch (id) {
    case core::kCloseButtonId:
      return l.closeButton;
    case core::kInstallButtonId:
      return l.installButton;
    case core::kAgreementCheckboxId:
      return l.agreementCheckbox;
    case core::kChangeDirButtonId:
      return l.changeDirButton;
    case core::kAdvancedButtonId:
      return l.advancedButton;
    case core::kEnterOfficeButtonId:
      return l.enterOfficeButton;
    case core::kProgressBarId:
      return l.progressBar;
    default:
      return {};  // the version tag sets its bounds when drawn
  }
}

}  // namespace

const std::vector<std::unique_ptr<core::UiElement>>& Elements() { return elements; }

void CreateWindowElements(const core::WindowLayout& layout) {
  ForgetShownProgress();
  elements.clear();
  for (const core::ElementRow& row : core::kElementTable) {
    std::unique_ptr<core::UiElement> element = Make(row);
    element->id = row.id;
    element->state = row.state;
    element->visible = row.visible;
    element->bounds = BoundsFor(row.id, layout);
    elements.push_back(std::move(element));
  }
}

void DestroyWindowElements() {
  ForgetShownProgress();
  elements.clear();
}

core::UiElement* FindElement(std::int32_t id) {
  for (const auto& element : elements) {
    if (element->id == id) return element.get();
  }
  return nullptr;
}

core::UiElement* ElementAt(std::int32_t x, std::int32_t y) {
  return core::ElementAt(elements, x, y);
}

}  // namespace ui
