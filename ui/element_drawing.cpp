// How each element draws itself with GDI+. The GDI+ C++ classes own their native objects and
// release them when they leave scope, so nothing leaks when a draw stops early.
#include <windows.h>

#include <gdiplus.h>

#include "core/layout.h"
#include "core/ui_element.h"
#include "core/version.h"
#include "engine/installer_state.h"
#include "ui/fonts.h"
#include "ui/shapes.h"
#include "ui/window.h"
#include "win/text_encoding.h"

// The element classes belong to the model; how they look is the window's business, here.
namespace {

using namespace Gdiplus;

using ui::ScaledPx;

void DrawCentred(Graphics& g, const std::wstring& text, const RectF& rect, float emSize,
                 ARGB colour) {
  if (text.empty()) return;
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  SolidBrush brush{Color(colour)};
  g.DrawString(text.c_str(), -1, &ui::TextFont(emSize), rect, &format, &brush);
}

// Width and height of text in the given font with no layout bounds.
SizeF Measure(Graphics& g, const std::wstring& text, const Font& font) {
  RectF box;
  g.MeasureString(text.c_str(), -1, &font, PointF(0, 0), &box);
  return SizeF(box.Width, box.Height);
}

}  // namespace

namespace core {

void ButtonElement::Draw(Graphics& g) {
  if (!visible) return;
  const std::wstring text = win::Utf8ToWide(label);
  if (primary) {
    static constexpr ARGB kFill[] = {0xFF07C160, 0xFF06AD56, 0xFF05994C, 0xFFC8C8C8};
    GraphicsPath path;
    ui::AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, 16);
    SolidBrush fill{Color(kFill[static_cast<int>(state) & 3])};
    g.FillPath(&fill, &path);
    DrawCentred(g, text, ui::ToRectF(bounds), 16 * ui::dpiScale, 0xFFFFFFFF);
  } else {
    DrawCentred(g, text, ui::ToRectF(bounds), 13 * ui::dpiScale,
                state == core::ElementState::Hover ? 0xFF07C160 : 0xFF787878);
  }
}

void CloseButtonElement::Draw(Graphics& g) {
  if (!visible) return;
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

void CheckboxElement::Draw(Graphics& g) {
  if (!visible) return;
  const int b = ScaledPx(14);
  const int boxX = bounds.x;
  const int boxY = bounds.y + (bounds.height - b) / 2;
  SolidBrush white{Color(0xFFFFFFFF)};
  g.FillRectangle(&white, boxX, boxY, b, b);
  Pen outline(Color(state == core::ElementState::Hover ? 0xFF0078D7 : 0xFFA0A0A0), 1.0f);
  g.DrawRectangle(&outline, boxX, boxY, b, b);
  if (checked) {
    const int cx = boxX + b / 2;
    const int cy = boxY + b / 2;
    const Point tick[] = {Point(cx - ScaledPx(4), cy), Point(cx - ScaledPx(1), cy + ScaledPx(3)),
                          Point(cx + ScaledPx(5), cy - ScaledPx(4))};
    Pen pen(Color(0xFF0078D7), 2.0f);
    g.DrawLines(&pen, tick, 3);
  }
  if (label.empty()) return;
  const float tx = static_cast<float>(bounds.x + b + ScaledPx(8));
  const float ty = static_cast<float>(bounds.y + (bounds.height - ScaledPx(14)) / 2);
  const Font& font = ui::TextFont(12 * ui::dpiScale);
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
    g.DrawString(win::Utf8ToWide(label).c_str(), -1, &font, PointF(tx, ty), &grey);
  }
}

bool CheckboxElement::HitTestLink(std::int32_t px, std::int32_t py, Graphics* g) const {
  if (prefixText.empty() || linkText.empty() || g == nullptr) return false;
  if (!bounds.Contains(px, py)) return false;
  const Font& font = ui::TextFont(12 * ui::dpiScale);
  const float pw = Measure(*g, win::Utf8ToWide(prefixText), font).Width;
  const float lw = Measure(*g, win::Utf8ToWide(linkText), font).Width;
  const float linkX = static_cast<float>(bounds.x + ScaledPx(14) + ScaledPx(8)) + pw;
  return static_cast<int>(linkX) <= px && px <= static_cast<int>(linkX + lw);
}

void ProgressBarElement::Draw(Graphics& g) {
  if (!visible) return;
  const int h = bounds.height;
  GraphicsPath track;
  ui::AddCapsule(track, bounds.x, bounds.y, bounds.width, h);
  SolidBrush grey{Color(0xFFE6E6E6)};
  g.FillPath(&grey, &track);
  if (progress > 0.01f) {
    int fill = static_cast<int>(static_cast<float>(bounds.width) * progress);
    if (fill < h) fill = h;
    GraphicsPath bar;
    ui::AddCapsule(bar, bounds.x, bounds.y, fill, h);
    SolidBrush green{Color(0xFF07C160)};
    g.FillPath(&green, &bar);
  }
}

void VersionTagElement::Draw(Graphics& g) {
  const std::string& offered = label;
  const std::string& installed = installedVersion;
  if (!visible || offered.empty()) return;
  const std::wstring text = win::Utf8ToWide(offered);
  const Font& font = ui::TextFont(10 * ui::dpiScale);
  const SizeF size = Measure(g, text, font);
  RECT client{};
  GetClientRect(engine::mainWindow.load(), &client);
  const float cw = static_cast<float>(client.right - client.left);
  const float w = static_cast<float>(ScaledPx(10)) + size.Width;
  const float h = static_cast<float>(ScaledPx(4)) + size.Height;
  const float x = cw - w - static_cast<float>(ScaledPx(100));
  bounds = {static_cast<int>(x), ScaledPx(112), static_cast<int>(w), static_cast<int>(h)};

  const bool newer = installed.empty() || core::CompareVersions(offered, installed) > 0;
  ARGB fill = newer ? 0xFF07C160 : 0xFFC8C8C8;
  if (state == core::ElementState::Hover) fill = newer ? 0xFF06AD56 : 0xFFB4B4B4;
  GraphicsPath path;
  ui::AddRoundedRect(path, bounds.x, bounds.y, bounds.width, bounds.height, ScaledPx(6));
  SolidBrush brush{Color(fill)};
  g.FillPath(&brush, &path);
  DrawCentred(g, text, RectF(x, 112 * ui::dpiScale, w, h), 10 * ui::dpiScale, 0xFFFFFFFF);
}

}  // namespace core
