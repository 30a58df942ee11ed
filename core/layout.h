// Window geometry at any display scale and text size: 96-dpi lengths times the scale in single
// precision, each product truncated toward zero; integer halves truncate toward zero.
#pragma once
#include <cstdint>

#include "core/ui_element.h"

namespace core {

inline constexpr int kWindowWidth = 480;
inline constexpr int kWindowHeight = 305;
inline constexpr int kWindowHeightExpanded = 390;
inline constexpr int kCornerEllipse = 10;
// Windows' "make text bigger" setting, in percent; values outside are taken as the nearest.
inline constexpr int kMinTextPercent = 100;
inline constexpr int kMaxTextPercent = 225;

// trunc(v * scale) in single precision.
inline std::int32_t Scaled(float scale, float v) { return static_cast<std::int32_t>(v * scale); }

// The two factors every size is drawn with: the display's (dots per inch / 96) for shapes, and
// that times the user's text size for everything that holds text.
struct Scales {
  float display = 1.0f;
  float text = 1.0f;  // display x text size; equal to display at 100 %
  std::int32_t Px(float v) const { return Scaled(display, v); }
  std::int32_t TextPx(float v) const { return Scaled(text, v); }
};

// The text size percentage (a registry value: anything) as a factor from 1 to 2.25.
float TextScaleFromPercent(std::int64_t percent);
inline Scales MakeScales(float display, float textScale) {
  return Scales{display, display * textScale};
}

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
  Bounds installPathBox;   // background panel of the install path
  Bounds installPathText;  // its text rectangle
  Bounds statusLine;       // the status text, centred across the window
  Bounds logo;
  Bounds title;
};

// At 100 % text the window of the product's design. Larger text makes every box that holds text
// grow with it; the rows below move down and the window grows to hold them, so that nothing is
// cut and no two texts meet.
WindowLayout ComputeLayout(float scale);
WindowLayout ComputeLayout(const Scales& scales);

// The version tag: its text measured (width, height, in pixels) with the tag's font; the tag
// stands right of the centred title, its right edge 100 (scaled) from the window's right edge.
Bounds VersionTagBounds(const Scales& scales, std::int32_t clientWidth, float textWidth,
                        float textHeight);

// Top-left corner that centres a window of the given size on a screen (may be negative).
inline std::int32_t CenteredOrigin(std::int32_t screen, std::int32_t window) {
  return (screen - window) / 2;
}

}  // namespace core
