// WM_PAINT: the invalid part of the window drawn into an off-screen bitmap over a cached copy
// of the parts that never change while the window keeps its size (background, border, logo,
// title), and copied in one BitBlt. Both bitmaps are kept between paints: a worker's status
// text repaints the window once per file.
#include <windows.h>

#include "ui/paint.h"

#include <gdiplus.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/layout.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "ui/element_drawing.h"
#include "ui/elements.h"
#include "ui/fonts.h"
#include "ui/logo.h"
#include "ui/shapes.h"
#include "ui/window.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace ui {

namespace {

using namespace Gdiplus;

void DrawLogo(Graphics& g, float s, int width) {
  if (logoImage == nullptr) return;
  const int side = core::Scaled(s, 64);
  const int logoX = (width - side) / 2;
  const int logoY = core::Scaled(s, 30);
  g.DrawImage(logoImage.get(), logoX, logoY, side, side);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  SolidBrush grey{Color(0xFF646464)};
  const RectF box(static_cast<REAL>(logoX + side - core::Scaled(s, 8)),
                  static_cast<REAL>(logoY + core::Scaled(s, 2)),
                  static_cast<REAL>(core::Scaled(s, 14)), static_cast<REAL>(core::Scaled(s, 14)));
  g.DrawString(win::Utf8ToWide(core::text::kRegisteredMark).c_str(), -1, &MarkFont(13 * s), box,
               &centred, &grey);
}

void DrawTitle(Graphics& g, float s, int width, const std::wstring& productName) {
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  SolidBrush titleBrush{Color(0xFF212121)};
  g.DrawString(productName.c_str(), -1, &TextFont(28 * s),
               RectF(0, 110 * s, static_cast<REAL>(width), 35 * s), &centred, &titleBrush);
}

// What a paint draws of the installer's state, copied before it starts: no lock is held while
// GDI+ works, and none twice.
struct PaintTexts {
  engine::ModelTexts model;
  std::string status;
  bool installing = false;
};

// The path box and the status line: the texts that change while the window is open.
void DrawTexts(Graphics& g, float s, const PaintTexts& texts) {
  const Font& small = TextFont(12 * s);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  const core::WindowLayout l = core::ComputeLayout(s);

  if (!texts.installing && advancedExpanded) {
    GraphicsPath box;
    AddRoundedRect(box, l.installPathBox.x, l.installPathBox.y, l.installPathBox.width,
                   l.installPathBox.height, core::Scaled(s, 6));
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
    g.DrawString(win::Utf8ToWide(texts.model.installDir).c_str(), -1, &small,
                 ToRectF(l.installPathText), &oneLine, &pathBrush);
  }

  if (!texts.status.empty()) {
    SolidBrush statusBrush{Color(0xFF787878)};
    g.DrawString(win::Utf8ToWide(texts.status).c_str(), -1, &small, ToRectF(l.statusLine), &centred,
                 &statusBrush);
  }
}

// A memory DC with a bitmap of its own selected into it, kept from one paint to the next.
class BufferDc {
 public:
  BufferDc() = default;
  BufferDc(const BufferDc&) = delete;
  BufferDc& operator=(const BufferDc&) = delete;
  ~BufferDc() { Reset(); }

  // The DC with a bitmap like `like`'s of the given size; a new one (contents undefined, *made
  // set) when there was none or its size differs. Null when GDI has no room for it.
  HDC For(HDC like, int width, int height, bool* made = nullptr) {
    if (made != nullptr) *made = false;
    if (dc_ && width_ == width && height_ == height) return dc_.get();
    Reset();
    win::MemoryDc dc(CreateCompatibleDC(like));
    win::GdiBitmap bitmap(CreateCompatibleBitmap(like, width, height));
    if (!dc || !bitmap) return nullptr;
    dc_ = std::move(dc);
    bitmap_ = std::move(bitmap);
    selected_.emplace(dc_.get(), bitmap_.get());
    width_ = width;
    height_ = height;
    if (made != nullptr) *made = true;
    return dc_.get();
  }

  void Reset() {
    selected_.reset();  // a selected bitmap cannot be deleted
    bitmap_.reset();
    dc_.reset();
    width_ = height_ = 0;
  }

 private:
  win::MemoryDc dc_;
  win::GdiBitmap bitmap_;
  std::optional<win::SelectedObject> selected_;  // the bitmap in the DC until Reset
  int width_ = 0;
  int height_ = 0;
};

// What depends only on the window's size, the scale and the product's name, drawn once for
// each of them.
struct StaticLayer {
  BufferDc buffer;
  float scale = 0;
  std::wstring name;
};

StaticLayer staticLayer;
BufferDc backBuffer;  // where a paint composes before its one copy to the screen

HDC StaticLayerFor(HDC dc, int width, int height, float s, const std::wstring& productName) {
  bool made = false;
  const HDC layer = staticLayer.buffer.For(dc, width, height, &made);
  if (layer == nullptr) return nullptr;
  if (!made && staticLayer.scale == s && staticLayer.name == productName) return layer;
  staticLayer.scale = s;
  staticLayer.name = productName;
  Graphics g(layer);
  g.SetSmoothingMode(SmoothingModeHighQuality);
  g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  g.Clear(Color(0xFFFFFFFF));
  const int d = core::Scaled(s, 10);
  GraphicsPath border;
  AddRoundedRect(border, 0, 0, width - 1, height - 1, d);  // (0, 0) to (W - 1, H - 1)
  Pen borderPen(Color(0xFFDCDCDC), 1.0f);
  g.DrawPath(&borderPen, &border);
  DrawLogo(g, s, width);
  DrawTitle(g, s, width, productName);
  return layer;
}

// True when the element has measured itself (bounds not empty) and lies wholly outside the
// area: drawing it would change no pixel there. The version tag's bounds follow its text and
// are set by its first draw, which a whole-window paint makes.
bool OutsideArea(const core::Bounds& b, const RECT& area) {
  if (b.width <= 0 || b.height <= 0) return false;
  return b.x >= area.right || b.x + b.width <= area.left || b.y >= area.bottom ||
         b.y + b.height <= area.top;
}

}  // namespace

void PaintWindow(HWND window) {
  // A WM_PAINT that finds nothing invalid (that area is painted already) would draw everything
  // only to have BeginPaint clip it all away.
  if (!GetUpdateRect(window, nullptr, FALSE)) return;
  const WindowScreen* screen = ScreenOf(window);
  if (screen == nullptr) {  // not yet attached: nothing to draw from
    ValidateRect(window, nullptr);
    return;
  }
  const PaintTexts texts{screen->state().TextsToDraw(), screen->StatusText(),
                         screen->state().Installing()};
  const win::PaintScope paint(window);
  const HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const float s = dpiScale;
  const RECT& area = paint.area();  // only this part is drawn and copied
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;

  const HDC layer = StaticLayerFor(dc, width, height, s, texts.model.productName);
  const HDC buffer = backBuffer.For(dc, width, height);
  if (layer != nullptr && buffer != nullptr) {
    BitBlt(buffer, area.left, area.top, areaWidth, areaHeight, layer, area.left, area.top, SRCCOPY);
    {
      Graphics g(buffer);
      g.SetClip(Rect(area.left, area.top, areaWidth, areaHeight));
      g.SetSmoothingMode(SmoothingModeHighQuality);
      g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
      DrawTexts(g, s, texts);
      if (auto* tag = Find<core::VersionTagElement>(core::kVersionTagId)) {
        tag->label = texts.model.offeredVersion;
        tag->installedVersion = texts.model.installedVersion;
      }
      for (const auto& element : Elements()) {
        if (!OutsideArea(element->bounds, area)) DrawElement(g, *element, width);
      }
    }
    BitBlt(dc, area.left, area.top, areaWidth, areaHeight, buffer, area.left, area.top, SRCCOPY);
  }
}

void ReleasePaintBuffers() {
  staticLayer.buffer.Reset();
  backBuffer.Reset();
}

}  // namespace ui
