// WM_PAINT: the invalid part of the window drawn into an off-screen bitmap over a cached copy
// of the parts that never change while the window keeps its size (background, border, logo,
// title), and copied in one BitBlt. Both bitmaps are kept between paints: a worker's status
// text repaints the window once per file.
#include <windows.h>

#include "ui/paint.h"

#include <gdiplus.h>

#include <string>
#include <utility>

#include "core/layout.h"
#include "core/texts.h"
#include "engine/engine_state.h"
#include "ui/element_drawing.h"
#include "ui/installer_window.h"
#include "ui/shapes.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"

namespace ui {

HDC BufferDc::For(HDC like, int width, int height, bool* made) {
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

void BufferDc::Reset() {
  selected_.reset();  // a selected bitmap cannot be deleted
  bitmap_.reset();
  dc_.reset();
  width_ = height_ = 0;
}

namespace {

using namespace Gdiplus;

void DrawLogo(Graphics& g, const InstallerWindow& w) {
  if (w.logo() == nullptr) return;
  const core::Bounds& logo = w.layout().logo;
  g.DrawImage(w.logo(), logo.x, logo.y, logo.width, logo.height);
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  SolidBrush mark{Color(w.palette().registeredMark)};
  const RectF box(static_cast<REAL>(logo.x + logo.width - w.Px(8)),
                  static_cast<REAL>(logo.y + w.Px(2)), static_cast<REAL>(w.Px(14)),
                  static_cast<REAL>(w.Px(14)));
  g.DrawString(win::Utf8ToWide(core::text::kRegisteredMark).c_str(), -1,
               &w.fonts().Mark(13 * w.scales().display), box, &centred, &mark);
}

void DrawTitle(Graphics& g, const InstallerWindow& w, int width, const std::wstring& productName) {
  StringFormat centred;
  centred.SetAlignment(StringAlignmentCenter);
  SolidBrush titleBrush{Color(w.palette().title)};
  g.DrawString(productName.c_str(), -1, &w.fonts().Text(28 * w.scales().text),
               RectF(0, 110 * w.scales().display, static_cast<REAL>(width), 35 * w.scales().text),
               &centred, &titleBrush);
}

HDC StaticLayerFor(InstallerWindow& w, HDC dc, int width, int height,
                   const std::wstring& productName) {
  PaintBuffers& buffers = w.buffers();
  bool made = false;
  const HDC layer = buffers.staticLayer.For(dc, width, height, &made);
  if (layer == nullptr) return nullptr;
  if (!made && buffers.staticValid && buffers.staticName == productName) return layer;
  buffers.staticValid = true;
  buffers.staticName = productName;
  Graphics g(layer);
  g.SetSmoothingMode(SmoothingModeHighQuality);
  g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
  g.Clear(Color(w.palette().background));
  GraphicsPath border;
  AddRoundedRect(border, 0, 0, width - 1, height - 1, w.Px(10));  // (0, 0) to (W - 1, H - 1)
  Pen borderPen(Color(w.palette().border), 1.0f);
  g.DrawPath(&borderPen, &border);
  DrawLogo(g, w);
  DrawTitle(g, w, width, productName);
  return layer;
}

// True when the element has bounds and lies wholly outside the area: drawing it would change
// no pixel there.
bool OutsideArea(const core::Bounds& b, const RECT& area) {
  if (b.width <= 0 || b.height <= 0) return false;
  return b.x >= area.right || b.x + b.width <= area.left || b.y >= area.bottom ||
         b.y + b.height <= area.top;
}

// The model's texts into the elements that show them: the status line, the install path, the
// offered version (whose tag the layout places again when its text changes).
void TakeTexts(InstallerWindow& w, const engine::ModelTexts& model, const std::string& status,
               bool installing) {
  if (core::UiElement* line = w.FindElement(core::kStatusLineId)) {
    line->label = status;
    line->visible = true;
  }
  if (core::UiElement* path = w.FindElement(core::kInstallPathId)) {
    path->label = model.installDir;
    path->visible = !installing && w.advancedExpanded;
  }
  if (auto* tag = w.Find<core::VersionTagElement>(core::kVersionTagId)) {
    tag->installedVersion = model.installedVersion;
    if (tag->label != model.offeredVersion) {
      tag->label = model.offeredVersion;
      w.PlaceVersionTag();
    }
  }
}

}  // namespace

void PaintWindow(HWND window) {
  // A WM_PAINT that finds nothing invalid (that area is painted already) would draw everything
  // only to have BeginPaint clip it all away.
  if (!GetUpdateRect(window, nullptr, FALSE)) return;
  InstallerWindow* w = InstallerWindow::Of(window);
  const WindowScreen* screen = w != nullptr ? w->screen() : nullptr;
  if (screen == nullptr) {  // not yet attached: nothing to draw from
    ValidateRect(window, nullptr);
    return;
  }
  // Copied before drawing: no lock is held while GDI+ works, and none twice.
  const engine::ModelTexts model = screen->state().TextsToDraw();
  TakeTexts(*w, model, screen->StatusText(), screen->state().Installing());
  const win::PaintScope paint(window);
  const HDC dc = paint.dc();
  RECT client{};
  GetClientRect(window, &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const RECT& area = paint.area();  // only this part is drawn and copied
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;

  const HDC layer = StaticLayerFor(*w, dc, width, height, model.productName);
  const HDC buffer = w->buffers().back.For(dc, width, height);
  if (layer == nullptr || buffer == nullptr) return;
  BitBlt(buffer, area.left, area.top, areaWidth, areaHeight, layer, area.left, area.top, SRCCOPY);
  {
    Graphics g(buffer);
    g.SetClip(Rect(area.left, area.top, areaWidth, areaHeight));
    g.SetSmoothingMode(SmoothingModeHighQuality);
    g.SetTextRenderingHint(TextRenderingHintClearTypeGridFit);
    for (const auto& element : w->elements()) {
      if (!OutsideArea(element->bounds, area)) DrawElement(g, *element, *w);
    }
    DrawFocusRing(g, *w);
  }
  BitBlt(dc, area.left, area.top, areaWidth, areaHeight, buffer, area.left, area.top, SRCCOPY);
}

}  // namespace ui
