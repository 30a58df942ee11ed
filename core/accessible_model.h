// The window's elements as the keyboard and screen readers meet them: which controls take the
// focus and in what order, and what each part is called, what it is and what state it is in.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ui_element.h"

namespace core {

using ElementList = std::vector<std::unique_ptr<UiElement>>;

enum class AccessibleRole { PushButton, CheckBox, Link, StaticText, ProgressBar };

// The parts a screen reader sees, in reading order (top to bottom, as the eye goes); part N
// (from 1) is kReadingOrder[N - 1], for the whole run. The focus moves through the same order.
inline constexpr std::array<std::int32_t, 11> kReadingOrder = {
    kCloseButtonId,    kVersionTagId,        kInstallButtonId,  kEnterOfficeButtonId,
    kProgressBarId,    kAgreementCheckboxId, kAgreementLinkId,  kStatusLineId,
    kAdvancedButtonId, kInstallPathId,       kChangeDirButtonId};

// The part's number (1 ...) for a screen reader; 0 for an id that is no part.
std::int32_t PartNumber(std::int32_t id);

struct AccessibleItem {
  std::int32_t id = 0;
  std::string name;  // UTF-8
  AccessibleRole role = AccessibleRole::StaticText;
  Bounds bounds;
  bool visible = false;
  bool focusable = false;
  bool focused = false;
  bool checked = false;
  bool unavailable = false;
  std::string value;          // the progress bar's "NN%"
  std::string defaultAction;  // empty: none
};

// The ids of the controls that take the focus now: visible, enabled, in reading order.
std::vector<std::int32_t> FocusOrder(const ElementList& elements);

// The next stop after current (Tab) or before it (Shift+Tab), wrapping around; from no stop
// (0, or one no longer in the order) the first or the last. 0 when nothing takes the focus.
std::int32_t NextFocus(const std::vector<std::int32_t>& order, std::int32_t current,
                       bool backwards);

// One part as a screen reader reads it. linkBounds: where the agreement's link text is drawn.
AccessibleItem Describe(const ElementList& elements, std::int32_t id, std::int32_t focused,
                        const Bounds& linkBounds);

}  // namespace core
