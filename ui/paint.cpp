// WM_PAINT: the whole window drawn into an off-screen bitmap and copied in one BitBlt.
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

void DrawTexts(Graphics& g, float s, int width) {
  FontFamily family(kFontFamily);
  Font title(&family, 28 * s, FontStyleRegular, UnitPixel);
  Font small(&family, 12 * s, FontStyleRegular, UnitPixel);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  const REAL w = static_cast<REAL>(width);

  SolidBrush titleBrush{Color(0xFF212121)};
  g.DrawString(engine::productName.c_str(), -1, &title, RectF(0, 110 * s, w, 35 * s), &centred,
               &titleBrush);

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

  win::MemoryDc memory(CreateCompatibleDC(dc));
  win::GdiBitmap bitmap(CreateCompatibleBitmap(dc, width, height));
  const HGDIOBJ previous = SelectObject(memory.get(), bitmap.get());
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
    DrawTexts(g, s, width);
    for (UiElement* element : engine::elements) element->Draw(g);
  }
  BitBlt(dc, 0, 0, width, height, memory.get(), 0, 0, SRCCOPY);
  SelectObject(memory.get(), previous);
  EndPaint(window, &ps);
}

}  // namespace ui
