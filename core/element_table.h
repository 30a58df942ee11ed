// The elements of the window as data: class, id, texts and initial flags, in creation order
// (which is also paint and hit-test order). The two static texts come first: they are drawn
// under the controls, as the background is.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/texts.h"
#include "core/ui_element.h"

namespace core {

struct ElementRow {
  const char* name;
  ElementKind kind;
  std::int32_t id;
  const char* label;
  const char* prefixText;
  const char* linkText;
  ElementState state;
  bool visible;
  bool checked;
};

inline constexpr std::array<ElementRow, 10> kElementTable = {{
    {"statusLine", ElementKind::StaticText, kStatusLineId, "", "", "", ElementState::Normal, false,
     false},
    {"installPath", ElementKind::StaticText, kInstallPathId, "", "", "", ElementState::Normal,
     false, false},
    {"closeButton", ElementKind::CloseButton, kCloseButtonId, "", "", "", ElementState::Normal,
     true, false},
    {"installButton", ElementKind::PrimaryButton, kInstallButtonId, text::kInstallNow, "", "",
     ElementState::Disabled, true, false},
    {"agreementCheckbox", ElementKind::Checkbox, kAgreementCheckboxId, text::kAgreementLabel,
     text::kAgreementPrefix, text::kAgreementLink, ElementState::Normal, true, true},
    {"changeDirButton", ElementKind::LinkButton, kChangeDirButtonId, text::kChangeDir, "", "",
     ElementState::Normal, false, false},
    {"advancedButton", ElementKind::LinkButton, kAdvancedButtonId, text::kAdvanced, "", "",
     ElementState::Normal, true, false},
    {"enterOfficeButton", ElementKind::PrimaryButton, kEnterOfficeButtonId, text::kEnterOffice, "",
     "", ElementState::Normal, false, false},
    {"progressBar", ElementKind::ProgressBar, kProgressBarId, "", "", "", ElementState::Normal,
     false, false},
    {"versionTag", ElementKind::VersionTag, kVersionTagId, "", "", "", ElementState::Normal, false,
     false},
}};

// The element of a row, with its class, id, texts and initial flags; bounds are the caller's.
std::unique_ptr<UiElement> MakeElement(const ElementRow& row);

}  // namespace core
