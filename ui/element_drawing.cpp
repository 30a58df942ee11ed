// How each kind of element is drawn with GDI+. The GDI+ C++ classes own their native objects and
// release them when they leave scope, so nothing leaks when a draw stops early.
#include <windows.h>

#include "ui/element_drawing.h"

#include <gdiplus.h>

#include "core/layout.h"
#include "core/offer.h"
#include "core/ui_element.h"
#include "ui/fonts.h"
#include "ui/shapes.h"
#include "ui/window.h"
#include "win/text_encoding.h"

namespace ui {
namespace {

using namespace Gdiplus;

void DrawCentred(Graphics& g, const std::wstring& text, const RectF& rect, float emSize,
                 ARGB colour) {
  if (text.empty()) return;
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush brush{Color(colour)};
  g.DrawString(text.c_str(), -1, &TextFont(emSize), rect, &format, &brush);
}

// Width and height of text in the given font with no layout bounds.
SizeF Measure(Graphics& g, const std::wstring& text, const Font& font) {
  RectF box;
  g.MeasureString(text.c_str(), -1, &font, PointF(0, 0), &box);
  return SizeF(box.Width, box.Height);
}

void DrawButton(Graphics& g, const core::ButtonElement& button) {
  const core::Bounds& bounds = button.bounds;
  const core::ElementState state = button.state;
  const std::wstring text = win::Utf8ToWide(button.label);
  if (button.primary) {
    static constexpr ARGB kFill[] = {0xFF07C160, 0xFF06AD56, 0xFF05994C, 0xFFC8C8C8};
    GraphicsPath path;
    AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, 16);
    SolidBrush fill{Color(kFill[static_cast<int>(state) & 3])};
    g.FillPath(&fill, &path);
    DrawCentred(g, text, ToRectF(bounds), 16 * dpiScale, 0xFFFFFFFF);
  } else {
    DrawCentred(g, text, ToRectF(bounds), 13 * dpiScale,
                state == core::ElementState::Hover ? 0xFF07C160 : 0xFF787878);
  }
}

void DrawCloseButton(Graphics& g, const core::UiElement& close) {
  const core::Bounds& bounds = close.bounds;
  const core::ElementState state = close.state;
  const int cx = bounds.x + bounds.width / 2;
  const int cy = bounds.y + bounds.height / 2;
  const bool hot = state == core::ElementState::Hover || state == core::ElementState::Pressed;
  if (hot) {
    SolidBrush fill{Color(0xFFE81123)};
    g.FillRectangle(&fill, bounds.x, bounds.y, bounds.width, bounds.height);
  }
  Pen pen(Color(hot ? 0xFFFFFFFF : 0xFF646464), 2.0f);
  g.DrawLine(&pen, cx - 9, cy - 9, cx + 9, cy + 9);
  g.DrawLine(&pen, cx - 9, cy + 9, cx + 9, cy - 9);
}

void DrawCheckbox(Graphics& g, const core::CheckboxElement& box) {
  const core::Bounds& bounds = box.bounds;
  const std::string& prefixText = box.prefixText;
  const std::string& linkText = box.linkText;
  const int b = ScaledPx(14);
  const int boxX = bounds.x;
  const int boxY = bounds.y + (bounds.height - b) / 2;
  SolidBrush white{Color(0xFFFFFFFF)};
  g.FillRectangle(&white, boxX, boxY, b, b);
  Pen outline(Color(box.state == core::ElementState::Hover ? 0xFF0078D7 : 0xFFA0A0A0), 1.0f);
  g.DrawRectangle(&outline, boxX, boxY, b, b);
  if (box.checked) {
    const int cx = boxX + b / 2;
    const int cy = boxY + b / 2;
    const Point tick[] = {Point(cx - ScaledPx(4), cy), Point(cx - ScaledPx(1), cy + ScaledPx(3)),
                          Point(cx + ScaledPx(5), cy - ScaledPx(4))};
    Pen pen(Color(0xFF0078D7), 2.0f);
    g.DrawLines(&pen, tick, 3);
  }
  if (box.label.empty()) return;
  const float tx = static_cast<float>(bounds.x + b + ScaledPx(8));
  const float ty = static_cast<float>(bounds.y + (bounds.height - ScaledPx(14)) / 2);
  const Font& font = TextFont(12 * dpiScale);
  SolidBrush grey{Color(0xFF505050)};
  if (!prefixText.empty() && !linkText.empty()) {
    const std::wstring prefix = win::Utf8ToWide(prefixText);
    const std::wstring link = win::Utf8ToWide(linkText);
    g.DrawString(prefix.c_str(), -1, &font, PointF(tx, ty), &grey);
    const float linkX = tx + Measure(g, prefix, font).Width;
    SolidBrush blue{Color(0xFF0066CC)};
    g.DrawString(link.c_str(), -1, &font, PointF(linkX, ty), &blue);
    const SizeF linkSize = Measure(g, link, font);
    Pen underline(Color(0xFF0066CC), 1.0f);
    g.DrawLine(&underline, linkX, ty + linkSize.Height - 2, linkX + linkSize.Width,
               ty + linkSize.Height - 2);
  } else {
    g.DrawString(win::Utf8ToWide(box.label).c_str(), -1, &font, PointF(tx, ty), &grey);
  }
}

void DrawProgressBar(Graphics& g, const core::ProgressBarElement& bar) {
  const core::Bounds& bounds = bar.bounds;
  const float progress = bar.progress;
  const int h = bounds.height;
  GraphicsPath track;
  AddCapsule(track, bounds.x, bounds.y, bounds.width, h);
  SolidBrush grey{Color(0xFFE6E6E6)};
  g.FillPath(&grey, &track);
  if (progress > 0.01f) {
    int fill = static_cast<int>(static_cast<float>(bounds.width) * progress);
    if (fill < h) fill = h;
    GraphicsPath bar;
    AddCapsule(bar, bounds.x, bounds.y, fill, h);
    SolidBrush green{Color(0xFF07C160)};
    g.FillPath(&green, &bar);
  }
}

// Its bounds follow the text and are set here; it sits a fixed distance from the right edge.
void DrawVersionTag(Graphics& g, core::VersionTagElement& tag, int clientWidth) {
  const std::string& offered = tag.label;
  const std::string& installed = tag.installedVersion;
  core::Bounds& bounds = tag.bounds;
  if (offered.empty()) return;
  const std::wstring text = win::Utf8ToWide(offered);
  const Font& font = TextFont(10 * dpiScale);
  const SizeF size = Measure(g, text, font);
  const float cw = static_cast<float>(clientWidth);
  const float w = static_cast<float>(ScaledPx(10)) + size.Width;
  const float h = static_cast<float>(ScaledPx(4)) + size.Height;
  const float x = cw - w - static_cast<float>(ScaledPx(100));
  bounds = {static_cast<int>(x), ScaledPx(112), static_cast<int>(w), static_cast<int>(h)};

  const bool newer = core::IsNewerThanInstalled(offered, installed);
  ARGB fill = newer ? 0xFF07C160 : 0xFFC8C8C8;
  if (tag.state == core::ElementState::Hover) fill = newer ? 0xFF06AD56 : 0xFFB4B4B4;
  GraphicsPath path;
  AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, ScaledPx(6));
  SolidBrush brush{Color(fill)};
  g.FillPath(&brush, &path);
  DrawCentred(g, text, RectF(x, 112 * dpiScale, w, h), 10 * dpiScale, 0xFFFFFFFF);
}

}  // namespace

void DrawElement(Graphics& g, core::UiElement& element, int clientWidth) {
  if (!element.visible) return;
  switch (element.kind) {
    case core::ElementKind::PrimaryButton:
    case core::ElementKind::LinkButton:
      DrawButton(g, static_cast<const core::ButtonElement&>(element));
      break;
    case core::ElementKind::CloseButton:
      DrawCloseButton(g, element);
      break;
    case core::ElementKind::Checkbox:
      DrawCheckbox(g, static_cast<const core::CheckboxElement&>(element));
      break;
    case core::ElementKind::ProgressBar:
      DrawProgressBar(g, static_cast<const core::ProgressBarElement&>(element));
      break;
    case core::ElementKind::VersionTag:
      DrawVersionTag(g, static_cast<core::VersionTagElement&>(element), clientWidth);
      break;
  }
}

bool OnCheckboxLink(const core::CheckboxElement& box, std::int32_t px, std::int32_t py,
                    Graphics& g) {
  if (box.prefixText.empty() || box.linkText.empty()) return false;
  if (!box.bounds.Contains(px, py)) return false;
  const Font& font = TextFont(12 * dpiScale);
  const float pw = Measure(g, win::Utf8ToWide(box.prefixText), font).Width;
  const float lw = Measure(g, win::Utf8ToWide(box.linkText), font).Width;
  const float linkX = static_cast<float>(box.bounds.x + ScaledPx(14) + ScaledPx(8)) + pw;
  return static_cast<int>(linkX) <= px && px <= static_cast<int>(linkX + lw);
}

}  // namespace ui
