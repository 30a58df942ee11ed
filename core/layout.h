// Window geometry at any display scale: 96-dpi lengths times the scale in single precision,
// each product truncated toward zero; integer halves truncate toward zero.
#pragma once
#include <cstdint>

#include "core/ui_element.h"

namespace core {

inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 305;
inline constexpr int kWindowHeightExpanded = 390;
inline constexpr int kCornerEllipse = 10;

// trunc(v * scale) in single precision.
inline std::int32_t Scaled(float scale, float v) { return static_cast<std::int32_t>(v * scale); }

struct WindowLayout {
  std::int32_t width;
  std::int32_t height;          // advanced panel closed
  std::int32_t heightExpanded;  // advanced panel open
  std::int32_t cornerEllipse;
  Bounds closeButton;
  Bounds installButton;
  Bounds agreementCheckbox;
  Bounds changeDirButton;
  Bounds advancedButton;
  Bounds enterOfficeButton;
  Bounds progressBar;
  Bounds installPathBox;   // background panel, drawn by the paint
  Bounds installPathText;  // its text rectangle
  Bounds statusLine;       // the status text, centred across the window
};

WindowLayout ComputeLayout(float scale);

// Top-left corner that centres a window of the given size on a screen (may be negative).
inline std::int32_t CenteredOrigin(std::int32_t screen, std::int32_t window) {
  return (screen - window) / 2;
}

}  // namespace core
