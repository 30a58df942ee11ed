// The drawn elements of the installer window as a model: no child windows, no common controls.
// How each kind looks is the window's business (ui/element_drawing.h).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class ElementState : std::int32_t { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

// What an element is, and so how it is drawn.
enum class ElementKind {
  CloseButton,
  PrimaryButton,
  LinkButton,
  Checkbox,
  ProgressBar,
  VersionTag,
  StaticText  // read, never clicked: the status line and the install path
};

// Element ids; the window's commands are keyed on them.
inline constexpr std::int32_t kInstallButtonId = 1;
inline constexpr std::int32_t kChangeDirButtonId = 2;
inline constexpr std::int32_t kCloseButtonId = 3;
inline constexpr std::int32_t kProgressBarId = 4;
inline constexpr std::int32_t kEnterOfficeButtonId = 5;
inline constexpr std::int32_t kAdvancedButtonId = 6;
inline constexpr std::int32_t kAgreementCheckboxId = 7;
inline constexpr std::int32_t kVersionTagId = 10;
inline constexpr std::int32_t kStatusLineId = 11;
inline constexpr std::int32_t kInstallPathId = 12;
// Not an element: the agreement's link text, a place of its own for the keyboard and for
// screen readers.
inline constexpr std::int32_t kAgreementLinkId = 8;

// Client rectangle in device pixels; half-open on the right and bottom.
struct Bounds {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool Contains(std::int32_t px, std::int32_t py) const {
    return x <= px && px < x + width && y <= py && py < y + height;
  }
};

class UiElement {
 public:
  explicit UiElement(ElementKind elementKind) : kind(elementKind) {}
  UiElement(const UiElement&) = delete;
  UiElement& operator=(const UiElement&) = delete;
  virtual ~UiElement() = default;

  const ElementKind kind;
  std::int32_t id = 0;
  Bounds bounds;
  ElementState state = ElementState::Normal;
  bool visible = false;
  std::string label;  // UTF-8

  // Static texts are read, not clicked: the pointer drags the window over them.
  bool Interactive() const { return kind != ElementKind::StaticText; }
  bool Enabled() const { return state != ElementState::Disabled; }
};

class ButtonElement : public UiElement {
 public:
  ButtonElement(std::int32_t buttonId, bool isPrimary, std::string_view text)
      : UiElement(isPrimary ? ElementKind::PrimaryButton : ElementKind::LinkButton) {
    id = buttonId;
    primary = isPrimary;
    label = std::string(text);
    visible = true;
  }
  bool primary = false;  // filled green button, else a text-only link
};

class CheckboxElement : public UiElement {
 public:
  CheckboxElement() : UiElement(ElementKind::Checkbox) {}
  bool checked = false;
  std::string linkText;
  std::string prefixText;
};

class CloseButtonElement : public UiElement {
 public:
  CloseButtonElement() : UiElement(ElementKind::CloseButton) {}
};

class ProgressBarElement : public UiElement {
 public:
  ProgressBarElement() : UiElement(ElementKind::ProgressBar) {}
  float progress = 0.0f;  // fraction 0..1
};

// Shows the offered version; the layout places it from the measured text.
class VersionTagElement : public UiElement {
 public:
  VersionTagElement() : UiElement(ElementKind::VersionTag) {}
  // The label is the offered version; green when it is newer than the installed one (or there
  // is none), grey otherwise. Both are set from the model before each draw.
  std::string installedVersion;
};

// The status line and the install path, drawn like the background but part of the model, so
// that screen readers read them like the rest.
class StaticTextElement : public UiElement {
 public:
  StaticTextElement() : UiElement(ElementKind::StaticText) {}
};

// First visible interactive element, in list order, whose bounds contain the point; null when
// none.
UiElement* ElementAt(const std::vector<std::unique_ptr<UiElement>>& elements, std::int32_t x,
                     std::int32_t y);

}  // namespace core
