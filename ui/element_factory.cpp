/*
 * Builds the window's elements as raw heap objects from the element table, one per row, and frees
 * them again, holding the engine's state lock throughout. Each row's kind picks the concrete
 * class, the row supplies id, state and visibility, and the layout supplies bounds by id. The
 * engine keeps the list and one typed pointer per element; DestroyWindowElements deletes them and
 * nulls every pointer, so creation and destruction must be paired.
 */
#include "ui/element_factory.h"

#include "engine/installer_state.h"
#include "ui/element_table.h"

namespace ui {
namespace {

UiElement* Make(const ElementRow& row) {
  switch (row.kind) {
    case ElementKind::PrimaryButton:
      return new ButtonElement(row.id, true, row.label);
    case ElementKind::LinkButton:
      return new ButtonElement(row.id, false, row.label);
    case ElementKind::Checkbox: {
      auto* box = new CheckboxElement();
      box->label = row.label;
      box->prefixText = row.prefixText;
      box->linkText = row.linkText;
      box->checked = row.checked;
      return box;
    }
    case ElementKind::CloseButton:
      return new CloseButtonElement();
    case ElementKind::ProgressBar:
      return new ProgressBarElement();
    case ElementKind::VersionTag:
      return new VersionTagElement();
  }
  return nullptr;
}

// Maps each fixed id to its layout rectangle; any other id gets default bounds.
Bounds BoundsFor(std::int32_t id, const WindowLayout& l) {
  switch (id) {
    case kCloseButtonId:
      return l.closeButton;
    case kInstallButtonId:
      return l.installButton;
    case kAgreementCheckboxId:
      return l.agreementCheckbox;
    case kChangeDirButtonId:
      return l.changeDirButton;
    case kAdvancedButtonId:
      return l.advancedButton;
    case kEnterOfficeButtonId:
      return l.enterOfficeButton;
    case kProgressBarId:
      return l.progressBar;
    default:
      return {};  // the version tag sets its bounds when drawn
  }
}

}  // namespace

void CreateWindowElements(const WindowLayout& layout) {
  using namespace engine;
  // The lock is held for the whole loop and the pointer setup, so the list and pointers change
  // together.
  StateLock lock(StateMutex());
  for (const ElementRow& row : kElementTable) {
    UiElement* element = Make(row);
    element->id = row.id;
    element->state = row.state;
    element->visible = row.visible;
    element->bounds = BoundsFor(row.id, layout);
    elements.push_back(element);
  }
  // The pointers are taken by position: the table's first eight rows must be close, install,
  // agreement, change-dir, advanced, enter-office, progress and version tag, in that order and of
  // those classes, or a static_cast yields the wrong type.
  closeButton = static_cast<CloseButtonElement*>(elements[0]);
  installButton = static_cast<ButtonElement*>(elements[1]);
  agreementCheckbox = static_cast<CheckboxElement*>(elements[2]);
  changeDirButton = static_cast<ButtonElement*>(elements[3]);
  advancedButton = static_cast<ButtonElement*>(elements[4]);
  enterOfficeButton = static_cast<ButtonElement*>(elements[5]);
  progressBar = static_cast<ProgressBarElement*>(elements[6]);
  versionTag = static_cast<VersionTagElement*>(elements[7]);
}

void DestroyWindowElements() {
  using namespace engine;
  StateLock lock(StateMutex());
  for (UiElement* element : elements) delete element;  // each with its own class's fields
  elements.clear();
  // Every pointer is nulled, so after this call none of them points at freed memory.
  closeButton = nullptr;
  installButton = changeDirButton = advancedButton = enterOfficeButton = nullptr;
  agreementCheckbox = nullptr;
  progressBar = nullptr;
  versionTag = nullptr;
}

}  // namespace ui
