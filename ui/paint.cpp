// WM_PAINT: the invalid part of the window drawn into an off-screen bitmap over a cached copy
// of the parts that never change while the window keeps its size (background, border, logo,
// title), and copied in one BitBlt.
#include <windows.h>

#include <gdiplus.h>

#include "engine/installer_state.h"
#include "system/handles.h"
#include "system/text_encoding.h"
#include "ui/layout.h"
#include "ui/logo.h"
#include "ui/shapes.h"
#include "ui/ui_texts.h"
#include "ui/window.h"

namespace ui {

Gdiplus::Image* logoImage = nullptr;

namespace {

using namespace Gdiplus;

constexpr wchar_t kFontFamily[] = L"Microsoft YaHei";

void DrawLogo(Graphics& g, float s, int width) {
  if (logoImage == nullptr) return;
  const int side = Scaled(s, 64);
  const int logoX = (width - side) / 2;
  const int logoY = Scaled(s, 30);
  g.DrawImage(logoImage, logoX, logoY, side, side);
  FontFamily arial(L"Arial");
  Font mark(&arial, 13 * s, FontStyleRegular, UnitPixel);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  SolidBrush grey{Color(0xFF646464)};
  const RectF box(static_cast<REAL>(logoX + side - Scaled(s, 8)),
                  static_cast<REAL>(logoY + Scaled(s, 2)), static_cast<REAL>(Scaled(s, 14)),
                  static_cast<REAL>(Scaled(s, 14)));
  g.DrawString(win::Utf8ToWide(text::kRegisteredMark).c_str(), -1, &mark, box, &centred, &grey);
}

void DrawTitle(Graphics& g, float s, int width) {
  FontFamily family(kFontFamily);
  Font title(&family, 28 * s, FontStyleRegular, UnitPixel);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  SolidBrush titleBrush{Color(0xFF212121)};
  g.DrawString(engine::productName.c_str(), -1, &title,
               RectF(0, 110 * s, static_cast<REAL>(width), 35 * s), &centred, &titleBrush);
}

// The path box and the status line: the texts that change while the window is open.
void DrawTexts(Graphics& g, float s, int width) {
  FontFamily family(kFontFamily);
  Font small(&family, 12 * s, FontStyleRegular, UnitPixel);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  const REAL w = static_cast<REAL>(width);

  if (!engine::installing.load() && engine::advancedExpanded) {
    const WindowLayout l = ComputeLayout(s);
    GraphicsPath box;
    AddRoundedRect(box, l.installPathBox.x, l.installPathBox.y, l.installPathBox.width,
                   l.installPathBox.height, Scaled(s, 6));
    SolidBrush fill{Color(0xFFFAFAFA)};
    g.FillPath(&fill, &box);
    Pen outline(Color(0xFFDCDCDC), 1.0f);
    g.DrawPath(&outline, &box);
    StringFormat oneLine;
    oneLine.SetAlignment(StringAlignmentNear);
    oneLine.SetLineAlignment(StringAlignmentCenter);
    oneLine.SetTrimming(StringTrimmingEllipsisCharacter);
    oneLine.SetFormatFlags(StringFormatFlagsNoWrap);
    SolidBrush pathBrush{Color(0xFF3C3C3C)};
    const Bounds& t = l.installPathText;
    g.DrawString(win::Utf8ToWide(engine::installDir).c_str(), -1, &small,
                 RectF(static_cast<REAL>(t.x), static_cast<REAL>(t.y), static_cast<REAL>(t.width),
                       static_cast<REAL>(t.height)),
                 &oneLine, &pathBrush);
  }

  if (!engine::statusText.empty()) {
    SolidBrush statusBrush{Color(0xFF787878)};
    g.DrawString(win::Utf8ToWide(engine::statusText).c_str(), -1, &small,
                 RectF(0, static_cast<REAL>(Scaled(s, 255)), w, 20 * s), &centred, &statusBrush);
  }
}

// What depends only on the window's size, the scale and the product's name, drawn once for
// each of them.
struct StaticLayer {
  win::GdiBitmap bitmap;
  int width = 0;
  int height = 0;
  float scale = 0;
  std::wstring name;
};

HBITMAP StaticLayerFor(HDC dc, int width, int height, float s) {
  static StaticLayer layer;
  if (layer.bitmap && layer.width == width && layer.height == height && layer.scale == s &&
      layer.name == engine::productName) {
    return layer.bitmap.get();
  }
  layer.bitmap.reset(CreateCompatibleBitmap(dc, width, height));
  layer.width = width;
  layer.height = height;
  layer.scale = s;
  layer.name = engine::productName;
  win::MemoryDc memory(CreateCompatibleDC(dc));
  const HGDIOBJ previous = SelectObject(memory.get(), layer.bitmap.get());
  {
    Graphics g(memory.get());
    g.SetSmoothingMode(SmoothingModeHighQuality);
    g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
    g.Clear(Color(0xFFFFFFFF));
    const int d = Scaled(s, 10);
    GraphicsPath border;
    AddRoundedRect(border, 0, 0, width - 1, height - 1, d);  // (0, 0) to (W - 1, H - 1)
    Pen borderPen(Color(0xFFDCDCDC), 1.0f);
    g.DrawPath(&borderPen, &border);
    DrawLogo(g, s, width);
    DrawTitle(g, s, width);
  }
  SelectObject(memory.get(), previous);
  return layer.bitmap.get();
}

}  // namespace

void PaintWindow(HWND window) {
  // A worker's sent WM_PAINT finds nothing invalid when the window thread has already painted
  // that invalidation from its own queue; BeginPaint would clip the whole drawing away.
  if (!GetUpdateRect(window, nullptr, FALSE)) return;
  engine::StateLock lock(engine::StateMutex());
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const float s = engine::dpiScale;
  const RECT& area = ps.rcPaint;  // only this part is drawn and copied
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;

  win::MemoryDc memory(CreateCompatibleDC(dc));
  win::GdiBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
  {
    win::MemoryDc layer(CreateCompatibleDC(dc));
    const HGDIOBJ previousLayer =
        SelectObject(layer.get(), StaticLayerFor(dc, width, height, s));
    BitBlt(memory.get(), area.left, area.top, areaWidth, areaHeight, layer.get(), area.left,
           area.top, SRCCOPY);
    SelectObject(layer.get(), previousLayer);
  }
  {
    Graphics g(memory.get());
    g.SetClip(Rect(area.left, area.top, areaWidth, areaHeight));
    g.SetSmoothingMode(SmoothingModeHighQuality);
    g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
    DrawTexts(g, s, width);
    for (UiElement* element : engine::elements) element->Draw(g);
  }
  BitBlt(dc, area.left, area.top, areaWidth, areaHeight, memory.get(), area.left, area.top,
         SRCCOPY);
  SelectObject(memory.get(), previous);
  EndPaint(window, &ps);
}

}  // namespace ui
