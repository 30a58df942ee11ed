// The colours the window is drawn with: the product's own, or, while Windows' high contrast is
// on, the user's system colours, so that every text stays readable in the user's scheme.
#pragma once
#include <cstdint>

namespace core {

using Argb = std::uint32_t;

struct Palette {
  Argb background;
  Argb border;
  Argb title;
  Argb registeredMark;
  Argb statusText;
  Argb pathText;
  Argb pathBoxFill;
  Argb pathBoxBorder;
  Argb primaryFill[4];  // by ElementState: Normal, Hover, Pressed, Disabled
  Argb primaryText[4];
  Argb primaryBorder;  // 0: none
  Argb linkText;
  Argb linkTextHover;
  Argb closeCross;
  Argb closeHotFill;
  Argb closeHotCross;
  Argb checkboxFill;
  Argb checkboxOutline;
  Argb checkboxOutlineHover;
  Argb tick;
  Argb checkboxText;
  Argb agreementLink;
  Argb track;
  Argb trackBorder;  // 0: none
  Argb bar;
  Argb tagNewer;
  Argb tagNewerHover;
  Argb tagOlder;
  Argb tagOlderHover;
  Argb tagText;
  Argb tagTextHover;
  Argb tagBorder;  // 0: none
  Argb focusRing;
};

// The system colours high contrast is drawn with (GetSysColor, as opaque ARGB).
struct SystemColours {
  Argb window;
  Argb windowText;
  Argb highlight;
  Argb highlightText;
  Argb hotLight;
  Argb grayText;
  Argb buttonFace;
  Argb buttonText;
};

Palette ProductPalette();
Palette HighContrastPalette(const SystemColours& system);

// WCAG 2 contrast ratio of two opaque colours, from 1 to 21.
double ContrastRatio(Argb a, Argb b);

}  // namespace core
