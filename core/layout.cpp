/*
 * Computes every control's rectangle from the display factor and the text factor. Boxes that hold
 * text use TextPx, shapes use Px, and each row is pushed down by how much the text rows above it
 * grew, so at 100 % text the offsets vanish and the design values stand.
 */
#include "core/layout.h"

#include <algorithm>

namespace core {

float TextScaleFromPercent(std::int64_t percent) {
  // A text size of 150 gives 1.5; 90 and 300 come back as 1.0 and 2.25.
  const std::int64_t clamped = std::clamp<std::int64_t>(percent, kMinTextPercent, kMaxTextPercent);
  return static_cast<float>(clamped) / 100.0f;
}

WindowLayout ComputeLayout(float scale) { return ComputeLayout(MakeScales(scale, 1.0f)); }

WindowLayout ComputeLayout(const Scales& scales) {
  WindowLayout l{};
  const auto t = [&scales](float v) { return scales.Px(v); };
  const auto u = [&scales](float v) { return scales.TextPx(v); };
  // How much taller a row of text is than at 100 % (0 there: the two factors are equal).
  const auto grown = [&](float v) { return u(v) - t(v); };
  const bool largerText = scales.text > scales.display;

  // The window is at least wide enough for the path box, the gap and the change button plus 20 on
  // each side: at display 1.0 and text 2.0 that is 560 + 8 + 160 + 40 = 768, wider than 480.
  l.width = std::max(t(kWindowWidth), u(280) + t(8) + u(80) + 2 * t(20));
  const std::int32_t w = l.width;
  l.cornerEllipse = t(kCornerEllipse);
  l.closeButton = {w - t(40), 0, t(40), t(30)};
  l.logo = {(w - t(64)) / 2, t(30), t(64), t(64)};
  l.title = {0, t(110), w, u(35)};
  // At text 1.5 and display 1.0 the title grows from 35 to 52, so the buttons move down by 17, to
  // 192.
  const std::int32_t buttonY = t(175) + grown(35);
  l.installButton = {(w - u(180)) / 2, buttonY, u(180), u(40)};
  l.enterOfficeButton = l.installButton;
  const std::int32_t checkboxY = t(230) + grown(35) + grown(40);
  l.agreementCheckbox = {(w - u(200)) / 2 + u(30), checkboxY, u(200), u(20)};
  const std::int32_t statusY = t(255) + grown(35) + grown(40) + grown(20);
  l.statusLine = {0, statusY, w, u(20)};
  if (largerText) {
    // At 100 % the advanced link overlaps the status line's box by 10 and their texts just
    // miss each other; larger text would make them meet, so the link goes below.
    l.advancedButton = {(w - u(80)) / 2, statusY + u(20), u(80), u(30)};
    l.height = l.advancedButton.y + u(30) + t(10);
    // With larger text the bar is placed from the button row rather than from the window's bottom,
    // which now depends on the text rows.
    l.progressBar = {(w - t(240)) / 2, buttonY + u(30), t(240), t(6)};
  } else {
    // The product's design, to the pixel.
    l.advancedButton = {(w - t(80)) / 2, t(265), t(80), t(30)};
    l.height = t(kWindowHeight);
    l.progressBar = {(w - t(240)) / 2, l.height - t(100), t(240), t(6)};
  }
  // The expanded height adds the design's 85-pixel panel, scaled by the display, plus what the
  // 36-tall path row gains with text.
  l.heightExpanded = l.height + (t(kWindowHeightExpanded) - t(kWindowHeight)) + grown(36);
  const std::int32_t a = u(280) + t(8);
  const std::int32_t py = l.height + t(20);
  l.changeDirButton = {a + (w - a - u(80)) / 2, py, u(80), u(36)};
  // px is the left edge of the box-and-button group, and the button's x above works out to px + a,
  // directly after the box and its 8-pixel gap.
  const std::int32_t px = (w - u(280) - t(8) - u(80)) / 2;
  l.installPathBox = {px, py, u(280), u(36)};
  l.installPathText = {px + t(10), py, u(280) - t(20), u(36)};
  return l;
}

Bounds VersionTagBounds(const Scales& scales, std::int32_t clientWidth, float textWidth,
                        float textHeight) {
  const float w = static_cast<float>(scales.Px(10)) + textWidth;
  const float h = static_cast<float>(scales.Px(4)) + textHeight;
  // The float arithmetic keeps the measured text's fraction until the end, where x, width and
  // height are each truncated.
  const float x = static_cast<float>(clientWidth) - w - static_cast<float>(scales.Px(100));
  return {static_cast<std::int32_t>(x), scales.Px(112), static_cast<std::int32_t>(w),
          static_cast<std::int32_t>(h)};
}

}  // namespace core
