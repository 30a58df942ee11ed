// How each kind of element is drawn with GDI+. The GDI+ C++ classes own their native objects and
// release them when they leave scope, so nothing leaks when a draw stops early.
#include <windows.h>

#include "ui/element_drawing.h"

#include <gdiplus.h>

#include <algorithm>

#include "core/layout.h"
#include "core/offer.h"
#include "core/palette.h"
#include "core/ui_element.h"
#include "ui/installer_window.h"
#include "ui/shapes.h"
#include "win/text_encoding.h"

namespace ui {
namespace {

using namespace Gdiplus;

// Centres the text both ways in rect; an empty text returns before any GDI+ object is made.
void DrawCentred(Graphics& g, const Font& font, const std::wstring& text, const RectF& rect,
                 ARGB colour) {
  if (text.empty()) return;
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush brush{Color(colour)};
  g.DrawString(text.c_str(), -1, &font, rect, &format, &brush);
}

// Measured from a point origin with no layout box, so the size is the unwrapped text's; only width
// and height are kept.
SizeF Measure(Graphics& g, const std::wstring& text, const Font& font) {
  RectF box;
  g.MeasureString(text.c_str(), -1, &font, PointF(0, 0), &box);
  return SizeF(box.Width, box.Height);
}

void DrawButton(Graphics& g, const core::ButtonElement& button, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const core::Bounds& bounds = button.bounds;
  // The mask keeps the index in 0..3 for the per-state primaryFill and primaryText entries.
  const int state = static_cast<int>(button.state) & 3;
  const std::wstring text = win::Utf8ToWide(button.label);
  // Font sizes are multiplied by the text scale: at 1.5 the primary label is 24 and the link label
  // 19.5.
  const float f = w.scales().text;
  if (button.primary) {
    GraphicsPath path;
    // Radius 16 is not scaled by Px, unlike the tag and path boxes; DrawFocusRing rounds its ring
    // from the same 16.
    AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, 16);
    SolidBrush fill{Color(p.primaryFill[state])};
    g.FillPath(&fill, &path);
    // A zero border colour means no border; the progress track and the version tag follow the same
    // rule.
    if (p.primaryBorder != 0) {
      Pen border(Color(p.primaryBorder), 1.0f);
      g.DrawPath(&border, &path);
    }
    DrawCentred(g, w.fonts().Text(16 * f), text, ToRectF(bounds), p.primaryText[state]);
  } else {
    // Link buttons have no background, and only Hover changes their colour: Pressed draws like
    // Normal.
    DrawCentred(g, w.fonts().Text(13 * f), text, ToRectF(bounds),
                button.state == core::ElementState::Hover ? p.linkTextHover : p.linkText);
  }
}

void DrawCloseButton(Graphics& g, const core::UiElement& close, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const core::Bounds& bounds = close.bounds;
  // The cross is 18 px each way from the integer centre, not scaled.
  const int cx = bounds.x + bounds.width / 2;
  const int cy = bounds.y + bounds.height / 2;
  // Pressed counts as hot as well, so the fill stays while the mouse is held down.
  const bool hot =
      close.state == core::ElementState::Hover || close.state == core::ElementState::Pressed;
  if (hot) {
    SolidBrush fill{Color(p.closeHotFill)};
    g.FillRectangle(&fill, bounds.x, bounds.y, bounds.width, bounds.height);
  }
  Pen pen(Color(hot ? p.closeHotCross : p.closeCross), 2.0f);
  g.DrawLine(&pen, cx - 9, cy - 9, cx + 9, cy + 9);
  g.DrawLine(&pen, cx - 9, cy + 9, cx + 9, cy - 9);
}

void DrawCheckbox(Graphics& g, const core::CheckboxElement& box, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const core::Bounds& bounds = box.bounds;
  const int b = w.TextPx(14);
  const int boxX = bounds.x;
  // Centres the box vertically: height 30 and b 14 give boxY = y + 8.
  const int boxY = bounds.y + (bounds.height - b) / 2;
  SolidBrush fill{Color(p.checkboxFill)};
  g.FillRectangle(&fill, boxX, boxY, b, b);
  Pen outline(
      Color(box.state == core::ElementState::Hover ? p.checkboxOutlineHover : p.checkboxOutline),
      1.0f);
  g.DrawRectangle(&outline, boxX, boxY, b, b);
  if (box.checked) {
    const int cx = boxX + b / 2;
    const int cy = boxY + b / 2;
    // At scale 1 the tick runs from (cx-4, cy) down to (cx-1, cy+3) and up to (cx+5, cy-4).
    const Point tick[] = {Point(cx - w.TextPx(4), cy), Point(cx - w.TextPx(1), cy + w.TextPx(3)),
                          Point(cx + w.TextPx(5), cy - w.TextPx(4))};
    Pen pen(Color(p.tick), 2.0f);
    g.DrawLines(&pen, tick, 3);
  }
  // An empty label draws no text, even when prefix and link texts are set.
  if (box.label.empty()) return;
  // Text starts after the box plus an 8 px gap; MeasureCheckboxLink repeats these offsets, so the
  // link's hit area matches what is drawn here.
  const float tx = static_cast<float>(bounds.x + b + w.Px(8));
  const float ty = static_cast<float>(bounds.y + (bounds.height - w.TextPx(14)) / 2);
  const Font& font = w.fonts().Text(12 * w.scales().text);
  SolidBrush text{Color(p.checkboxText)};
  // Split drawing needs both the prefix and the link; otherwise the whole label is drawn in one
  // colour.
  if (!box.prefixText.empty() && !box.linkText.empty()) {
    const std::wstring prefix = win::Utf8ToWide(box.prefixText);
    const std::wstring link = win::Utf8ToWide(box.linkText);
    g.DrawString(prefix.c_str(), -1, &font, PointF(tx, ty), &text);
    // The link starts where the measured prefix ends, so both measurements must use this same
    // font.
    const float linkX = tx + Measure(g, prefix, font).Width;
    SolidBrush linkBrush{Color(p.agreementLink)};
    g.DrawString(link.c_str(), -1, &font, PointF(linkX, ty), &linkBrush);
    const SizeF linkSize = Measure(g, link, font);
    Pen underline(Color(p.agreementLink), 1.0f);
    // The underline sits 2 px above the bottom of the link's measured box.
    g.DrawLine(&underline, linkX, ty + linkSize.Height - 2, linkX + linkSize.Width,
               ty + linkSize.Height - 2);
  } else {
    g.DrawString(win::Utf8ToWide(box.label).c_str(), -1, &font, PointF(tx, ty), &text);
  }
}

void DrawProgressBar(Graphics& g, const core::ProgressBarElement& bar, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const core::Bounds& bounds = bar.bounds;
  const int h = bounds.height;
  GraphicsPath track;
  AddCapsule(track, bounds.x, bounds.y, bounds.width, h);
  SolidBrush trackBrush{Color(p.track)};
  g.FillPath(&trackBrush, &track);
  // At 0.01 or less only the track shows; below that the capsule would have no room for its ends.
  if (bar.progress > 0.01f) {
    int fill = static_cast<int>(static_cast<float>(bounds.width) * bar.progress);
    // The fill is at least h wide, so both rounded ends fit: width 400 at 0.02 gives 8, raised to
    // h = 10.
    if (fill < h) fill = h;
    GraphicsPath done;
    AddCapsule(done, bounds.x, bounds.y, fill, h);
    SolidBrush barBrush{Color(p.bar)};
    g.FillPath(&barBrush, &done);
  }
  // The border is drawn after the bar, so it stays on top of it.
  if (p.trackBorder != 0) {
    Pen border(Color(p.trackBorder), 1.0f);
    g.DrawPath(&border, &track);
  }
}

// Placed by the layout for its text; green when the offer is newer than what is installed.
void DrawVersionTag(Graphics& g, const core::VersionTagElement& tag, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const core::Bounds& bounds = tag.bounds;
  // An empty label, or a width the layout has not set above zero, draws nothing.
  if (tag.label.empty() || bounds.width <= 0) return;
  const bool newer = core::IsNewerThanInstalled(tag.label, tag.installedVersion);
  const bool hover = tag.state == core::ElementState::Hover;
  // Four colours, from newer or not crossed with hover or not.
  const ARGB fill =
      newer ? (hover ? p.tagNewerHover : p.tagNewer) : (hover ? p.tagOlderHover : p.tagOlder);
  GraphicsPath path;
  AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, w.Px(6));
  SolidBrush brush{Color(fill)};
  g.FillPath(&brush, &path);
  if (p.tagBorder != 0) {
    Pen border(Color(p.tagBorder), 1.0f);
    g.DrawPath(&border, &path);
  }
  const Font& font = w.fonts().Text(10 * w.scales().text);
  const std::wstring text = win::Utf8ToWide(tag.label);
  const SizeF size = Measure(g, text, font);
  // The text centred in the unrounded box the layout measured.
  const float boxWidth = static_cast<float>(w.Px(10)) + size.Width;
  // The text box is placed from the window's layout width, not from the element's bounds: width
  // 800, Px at 1 and text 40 wide give boxWidth 50 and x = 800 - 50 - 100 = 650.
  const float x = static_cast<float>(w.layout().width) - boxWidth - static_cast<float>(w.Px(100));
  DrawCentred(
      g, font, text,
      RectF(x, 112 * w.scales().display, boxWidth, static_cast<float>(w.Px(4)) + size.Height),
      hover ? p.tagTextHover : p.tagText);
}

void DrawStaticText(Graphics& g, const core::UiElement& text, const InstallerWindow& w) {
  const core::Palette& p = w.palette();
  const Font& font = w.fonts().Text(12 * w.scales().text);
  const std::wstring label = win::Utf8ToWide(text.label);
  // The install path gets its box even with an empty label, and its text goes in the layout's
  // installPathText rectangle, on one line and cut with an ellipsis.
  if (text.id == core::kInstallPathId) {
    const core::Bounds& box = text.bounds;
    GraphicsPath path;
    AddRoundedRect(path, box.x, box.y, box.width, box.height, w.Px(6));
    SolidBrush fill{Color(p.pathBoxFill)};
    g.FillPath(&fill, &path);
    Pen outline(Color(p.pathBoxBorder), 1.0f);
    g.DrawPath(&outline, &path);
    StringFormat oneLine;
    oneLine.SetAlignment(StringAlignmentNear);
    oneLine.SetLineAlignment(StringAlignmentCenter);
    oneLine.SetTrimming(StringTrimmingEllipsisCharacter);
    oneLine.SetFormatFlags(StringFormatFlagsNoWrap);
    SolidBrush brush{Color(p.pathText)};
    g.DrawString(label.c_str(), -1, &font, ToRectF(w.layout().installPathText), &oneLine, &brush);
    return;
  }
  // Other static texts draw nothing when empty.
  if (label.empty()) return;
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  // Only horizontal alignment is set, so the text hangs from the top of its line.
  SolidBrush brush{Color(p.statusText)};
  // 20 high unrounded, as the product draws it; the element's bounds are whole pixels.
  const RectF line(static_cast<REAL>(text.bounds.x), static_cast<REAL>(text.bounds.y),
                   static_cast<REAL>(text.bounds.width), 20 * w.scales().text);
  g.DrawString(label.c_str(), -1, &font, line, &centred, &brush);
}

}  // namespace

SizeF MeasureText(Graphics& g, const std::string& text, const Font& font) {
  return Measure(g, win::Utf8ToWide(text), font);
}

// The static_casts rely on each element's kind matching the class it was made as.
void DrawElement(Graphics& g, const core::UiElement& element, const InstallerWindow& window) {
  if (!element.visible) return;
  switch (element.kind) {
    case core::ElementKind::PrimaryButton:
    case core::ElementKind::LinkButton:
      DrawButton(g, static_cast<const core::ButtonElement&>(element), window);
      break;
    case core::ElementKind::CloseButton:
      DrawCloseButton(g, element, window);
      break;
    case core::ElementKind::Checkbox:
      DrawCheckbox(g, static_cast<const core::CheckboxElement&>(element), window);
      break;
    case core::ElementKind::ProgressBar:
      DrawProgressBar(g, static_cast<const core::ProgressBarElement&>(element), window);
      break;
    case core::ElementKind::VersionTag:
      DrawVersionTag(g, static_cast<const core::VersionTagElement&>(element), window);
      break;
    case core::ElementKind::StaticText:
      DrawStaticText(g, element, window);
      break;
  }
}

void DrawFocusRing(Graphics& g, const InstallerWindow& window) {
  if (!window.ShowsFocusRing()) return;
  const std::int32_t id = window.focused();
  core::Bounds b;
  bool rounded = false;
  // The agreement link is not an element, so the window supplies its bounds; an id with no element
  // leaves b default-constructed.
  if (id == core::kAgreementLinkId) {
    b = window.AgreementLinkBounds();
  } else if (const core::UiElement* element = window.FindElement(id)) {
    b = element->bounds;
    // Only primary buttons get a rounded ring.
    rounded = element->kind == core::ElementKind::PrimaryButton;
  }
  if (b.width <= 0 || b.height <= 0) return;
  // Two pixels wide (more at higher scales), a pixel clear of the control, kept inside the
  // window where the control meets its edge (the close button).
  const int width = std::max(2, window.Px(2));
  // At scale 1 width 2 and gap 2; if Px(2) is 3, gap is 1 + 3/2 = 2 as well.
  const int gap = 1 + width / 2;
  RECT client{};
  GetClientRect(window.handle(), &client);
  // The clamps keep the pen's half-width inside the client area: a close button at x 760, width
  // 40, in an 800-wide client gives right = min(802, 800 - 1 - 2) = 797.
  const int left = std::max(b.x - gap, width / 2 + 1);
  const int top = std::max(b.y - gap, width / 2 + 1);
  const int right = std::min(b.x + b.width + gap, static_cast<int>(client.right) - width / 2 - 2);
  const int bottom =
      std::min(b.y + b.height + gap, static_cast<int>(client.bottom) - width / 2 - 2);
  Pen pen(Color(window.palette().focusRing), static_cast<REAL>(width));
  if (rounded) {
    GraphicsPath path;
    // The button's radius 16 grows by 2 * gap, so the ring follows the corner from a gap away: gap
    // 2 gives 20.
    AddRoundedRect(path, left, top, right - left, bottom - top, 16 + 2 * gap);
    g.DrawPath(&pen, &path);
  } else {
    g.DrawRectangle(&pen, left, top, right - left, bottom - top);
  }
}

CheckboxLink MeasureCheckboxLink(const core::CheckboxElement& box, Graphics& g,
                                 const InstallerWindow& w) {
  const Font& font = w.fonts().Text(12 * w.scales().text);
  const float pw = Measure(g, win::Utf8ToWide(box.prefixText), font).Width;
  const SizeF link = Measure(g, win::Utf8ToWide(box.linkText), font);
  CheckboxLink result;
  // The same offsets as DrawCheckbox: after the box, an 8 px gap and the prefix's measured width.
  result.x = static_cast<float>(box.bounds.x + w.TextPx(14) + w.Px(8)) + pw;
  result.y = static_cast<float>(box.bounds.y + (box.bounds.height - w.TextPx(14)) / 2);
  result.width = link.Width;
  result.height = link.Height;
  return result;
}

bool OnCheckboxLink(const core::CheckboxElement& box, std::int32_t px, std::int32_t py, Graphics& g,
                    const InstallerWindow& w) {
  // Only a checkbox with both a prefix and a link has a link to hit.
  if (box.prefixText.empty() || box.linkText.empty()) return false;
  if (!box.bounds.Contains(px, py)) return false;
  const CheckboxLink link = MeasureCheckboxLink(box, g, w);
  // Only x is compared with the link's span; y is checked only against the checkbox's bounds.
  // Float edges are cut to int.
  return static_cast<int>(link.x) <= px && px <= static_cast<int>(link.x + link.width);
}

}  // namespace ui
