/*
 * Answers the keyboard and the screen reader from the live element list. TakesFocus decides which
 * ids can hold the focus, FocusOrder filters kReadingOrder through it, NextFocus steps through
 * that list with wrap-around, and Describe builds one AccessibleItem for a part. The agreement
 * link has no element of its own: it is read off the agreement checkbox's linkText, visibility and
 * enabled state, and its rectangle comes from the caller. Nothing is cached, so each call reflects
 * the elements as they stand.
 */
#include "core/accessible_model.h"

#include <algorithm>
#include <cmath>

#include "core/texts.h"

namespace core {
namespace {

// Linear search by id that skips null entries; returns the first match, or nullptr when no element
// has the id.
const UiElement* Find(const ElementList& elements, std::int32_t id) {
  for (const auto& element : elements) {
    if (element && element->id == id) return element.get();
  }
  return nullptr;
}

bool TakesFocus(const ElementList& elements, std::int32_t id) {
  // The link can take focus only through its checkbox, which must be a visible, enabled
  // CheckboxElement with non-empty linkText; an element of another class under that id makes
  // dynamic_cast yield null, so the link is not focusable.
  if (id == kAgreementLinkId) {
    const auto* box = dynamic_cast<const CheckboxElement*>(Find(elements, kAgreementCheckboxId));
    return box != nullptr && box->visible && box->Enabled() && !box->linkText.empty();
  }
  const UiElement* element = Find(elements, id);
  if (element == nullptr || !element->visible || !element->Enabled()) return false;
  // Static text and the progress bar never take focus, a version tag only once it has a label, and
  // every other kind does.
  switch (element->kind) {
    case ElementKind::StaticText:
    case ElementKind::ProgressBar:
      return false;
    case ElementKind::VersionTag:
      return !element->label.empty();
    default:
      return true;
  }
}

}  // namespace

std::int32_t PartNumber(std::int32_t id) {
  // The position in kReadingOrder plus one, so kCloseButtonId is 1 and kChangeDirButtonId is 11; 0
  // stays free to mean no part.
  const auto* at = std::find(kReadingOrder.begin(), kReadingOrder.end(), id);
  return at == kReadingOrder.end() ? 0 : static_cast<std::int32_t>(at - kReadingOrder.begin()) + 1;
}

std::vector<std::int32_t> FocusOrder(const ElementList& elements) {
  std::vector<std::int32_t> order;
  // Walking kReadingOrder rather than the element list keeps Tab order independent of creation
  // order, and lets the link id be tested although no element carries it.
  for (std::int32_t id : kReadingOrder) {
    if (TakesFocus(elements, id)) order.push_back(id);
  }
  return order;
}

std::int32_t NextFocus(const std::vector<std::int32_t>& order, std::int32_t current,
                       bool backwards) {
  if (order.empty()) return 0;
  const auto at = std::find(order.begin(), order.end(), current);
  // A current id outside the order (0, or a control since hidden or disabled) enters at the end
  // facing the direction of travel: Shift+Tab lands on the last stop, Tab on the first.
  if (at == order.end()) return backwards ? order.back() : order.front();
  const std::size_t i = static_cast<std::size_t>(at - order.begin());
  const std::size_t n = order.size();
  // Adding n before subtracting keeps the unsigned index from wrapping: with n = 3 and i = 0,
  // backwards gives (0 + 3 - 1) % 3 = 2, the last stop; forwards from i = 2 gives 3 % 3 = 0.
  return order[backwards ? (i + n - 1) % n : (i + 1) % n];
}

AccessibleItem Describe(const ElementList& elements, std::int32_t id, std::int32_t focused,
                        const Bounds& linkBounds) {
  AccessibleItem item;
  item.id = id;
  item.focusable = TakesFocus(elements, id);
  // An item reports focus only if it can take it, so a stale focused id on a hidden control is not
  // announced.
  item.focused = item.focusable && focused == id;
  // With no checkbox the link stays nameless, invisible and not unavailable, but keeps the Link
  // role and the open action.
  if (id == kAgreementLinkId) {
    const auto* box = dynamic_cast<const CheckboxElement*>(Find(elements, kAgreementCheckboxId));
    item.role = AccessibleRole::Link;
    item.name = box != nullptr ? box->linkText : "";
    item.bounds = linkBounds;
    item.visible = box != nullptr && box->visible && !box->linkText.empty();
    item.unavailable = box != nullptr && !box->Enabled();
    item.defaultAction = text::kOpenAction;
    return item;
  }
  const UiElement* element = Find(elements, id);
  // An unknown id gets the defaults: its id, the StaticText role, an empty name, not visible.
  if (element == nullptr) return item;
  item.name = element->label;
  item.bounds = element->bounds;
  item.visible = element->visible;
  item.unavailable = !element->Enabled();
  switch (element->kind) {
    case ElementKind::CloseButton:
      item.role = AccessibleRole::PushButton;
      // The close button's label is empty in the element table, so its spoken name comes from the
      // texts.
      item.name = text::kCloseName;
      item.defaultAction = text::kPressAction;
      break;
    case ElementKind::PrimaryButton:
    case ElementKind::LinkButton:
      item.role = AccessibleRole::PushButton;
      item.defaultAction = text::kPressAction;
      break;
    case ElementKind::Checkbox: {
      // The static_cast relies on elements of kind Checkbox being CheckboxElement objects.
      const auto& box = static_cast<const CheckboxElement&>(*element);
      item.role = AccessibleRole::CheckBox;
      item.checked = box.checked;
      // The action names what pressing would do next: a checked box offers to uncheck.
      item.defaultAction = box.checked ? text::kUncheckAction : text::kCheckAction;
      break;
    }
    case ElementKind::ProgressBar: {
      const float progress = static_cast<const ProgressBarElement&>(*element).progress;
      item.role = AccessibleRole::ProgressBar;
      item.name = text::kProgressName;
      // Progress is clamped before rounding: 0.456 gives lround(45.6) = 46, read as "46%"; 1.3
      // reads "100%".
      const int percent = static_cast<int>(std::lround(std::clamp(progress, 0.0f, 1.0f) * 100));
      item.value = std::to_string(percent) + "%";
      break;
    }
    case ElementKind::VersionTag:
      item.role = AccessibleRole::Link;
      item.name = element->label.empty()
                      ? ""
                      : text::kVersionTagPrefix + element->label + text::kVersionTagSuffix;
      // An empty version tag counts as absent: hidden from the reader and, through TakesFocus, not
      // focusable.
      item.visible = element->visible && !element->label.empty();
      item.defaultAction = text::kOpenAction;
      break;
    case ElementKind::StaticText:
      item.role = AccessibleRole::StaticText;
      // An empty status line or install path is reported invisible even while its element is
      // shown.
      item.visible = element->visible && !element->label.empty();
      break;
  }
  return item;
}

}  // namespace core
