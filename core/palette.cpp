/*
 * Fills the window's Palette either from fixed product colours or from the user's system colours,
 * and measures the contrast between two colours. Both builders start from a zeroed Palette and set
 * every field; a border field holding 0 means no border is drawn. ContrastRatio reads only the low
 * 24 bits, so the alpha byte plays no part.
 */
#include "core/palette.h"

#include <algorithm>
#include <cmath>

namespace core {

Palette ProductPalette() {
  Palette p{};
  p.background = 0xFFFFFFFF;
  p.border = 0xFFDCDCDC;
  p.title = 0xFF212121;
  p.registeredMark = 0xFF646464;
  p.statusText = 0xFF787878;
  p.pathText = 0xFF3C3C3C;
  p.pathBoxFill = 0xFFFAFAFA;
  p.pathBoxBorder = 0xFFDCDCDC;
  // The four entries follow ElementState order: normal, hover, pressed, disabled; the text colour
  // stays the same across all four.
  const Argb fills[4] = {0xFF07C160, 0xFF06AD56, 0xFF05994C, 0xFFC8C8C8};
  std::copy(fills, fills + 4, p.primaryFill);
  std::fill(p.primaryText, p.primaryText + 4, 0xFFFFFFFF);
  p.primaryBorder = 0;
  p.linkText = 0xFF787878;
  p.linkTextHover = 0xFF07C160;
  p.closeCross = 0xFF646464;
  p.closeHotFill = 0xFFE81123;
  p.closeHotCross = 0xFFFFFFFF;
  p.checkboxFill = 0xFFFFFFFF;
  p.checkboxOutline = 0xFFA0A0A0;
  p.checkboxOutlineHover = 0xFF0078D7;
  p.tick = 0xFF0078D7;
  p.checkboxText = 0xFF505050;
  p.agreementLink = 0xFF0066CC;
  p.track = 0xFFE6E6E6;
  p.trackBorder = 0;
  p.bar = 0xFF07C160;
  p.tagNewer = 0xFF07C160;
  p.tagNewerHover = 0xFF06AD56;
  p.tagOlder = 0xFFC8C8C8;
  p.tagOlderHover = 0xFFB4B4B4;
  p.tagText = 0xFFFFFFFF;
  p.tagTextHover = 0xFFFFFFFF;
  p.tagBorder = 0;
  // Dark blue: 5.6:1 on the white background, so the ring is seen beside every control.
  p.focusRing = 0xFF0067C0;
  return p;
}

Palette HighContrastPalette(const SystemColours& c) {
  Palette p{};
  p.background = c.window;
  p.border = c.windowText;
  p.title = c.windowText;
  p.registeredMark = c.windowText;
  p.statusText = c.windowText;
  p.pathText = c.windowText;
  p.pathBoxFill = c.window;
  p.pathBoxBorder = c.windowText;
  // Normal, hover, pressed, disabled: a button face with button text, the selection colours
  // under the pointer, grey text when it cannot be used.
  const Argb fills[4] = {c.buttonFace, c.highlight, c.highlight, c.buttonFace};
  const Argb texts[4] = {c.buttonText, c.highlightText, c.highlightText, c.grayText};
  std::copy(fills, fills + 4, p.primaryFill);
  std::copy(texts, texts + 4, p.primaryText);
  p.primaryBorder = c.buttonText;
  p.linkText = c.hotLight;
  p.linkTextHover = c.highlight;
  p.closeCross = c.windowText;
  p.closeHotFill = c.highlight;
  p.closeHotCross = c.highlightText;
  p.checkboxFill = c.window;
  p.checkboxOutline = c.windowText;
  p.checkboxOutlineHover = c.highlight;
  p.tick = c.windowText;
  p.checkboxText = c.windowText;
  p.agreementLink = c.hotLight;
  // The track takes the window colour, the same as the background, so its border in window text is
  // what makes it visible.
  p.track = c.window;
  p.trackBorder = c.windowText;
  p.bar = c.highlight;
  p.tagNewer = c.buttonFace;
  p.tagOlder = c.buttonFace;
  p.tagNewerHover = c.highlight;
  p.tagOlderHover = c.highlight;
  p.tagText = c.buttonText;
  p.tagTextHover = c.highlightText;
  p.tagBorder = c.buttonText;
  p.focusRing = c.windowText;
  return p;
}

namespace {

double Channel(std::uint32_t value) {
  const double v = static_cast<double>(value & 0xFF) / 255.0;
  // Converts an sRGB channel to linear light as WCAG 2 defines it; the caller shifts the wanted
  // channel into the low byte.
  return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double Luminance(Argb c) {
  return 0.2126 * Channel(c >> 16) + 0.7152 * Channel(c >> 8) + 0.0722 * Channel(c);
}

}  // namespace

double ContrastRatio(Argb a, Argb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The lighter luminance goes over the darker, each plus 0.05, so argument order does not matter:
  // white and black give 1.05 / 0.05 = 21, and equal colours give 1.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace core
