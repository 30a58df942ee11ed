// The installer window's own state, in one object attached to the window: its elements, its
// scales and colours, the advanced panel, the pointer and the keyboard focus, what it keeps for
// painting, and its screen-reader object. Window thread only, which every element access checks.
#pragma once
#include <windows.h>

#include <gdiplus.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/accessible_model.h"
#include "core/layout.h"
#include "core/palette.h"
#include "core/ui_element.h"
#include "ui/fonts.h"
#include "ui/paint.h"
#include "win/accessible.h"

namespace ui {

class WindowScreen;

class InstallerWindow final : public win::AccessibleSource {
 public:
  // Makes the elements of the table with the layout of scales and attaches itself to window.
  InstallerWindow(HWND window, const core::Scales& scales,
                  std::unique_ptr<Gdiplus::Image> logo = nullptr);
  ~InstallerWindow() override;
  InstallerWindow(const InstallerWindow&) = delete;  // attached to one window by address
  InstallerWindow& operator=(const InstallerWindow&) = delete;

  // The object attached to window; null when none is.
  static InstallerWindow* Of(HWND window);

  HWND handle() const { return window_; }
  const core::Scales& scales() const { return scales_; }
  const core::WindowLayout& layout() const { return layout_; }
  // A size of the window's design in pixels: shapes, and boxes that hold text.
  int Px(float designSize) const { return scales_.Px(designSize); }
  int TextPx(float designSize) const { return scales_.TextPx(designSize); }

  // In table order, which is also paint and hit-test order.
  const core::ElementList& elements() const;
  // The element with the id; null when there is none (or it is of another class than T).
  core::UiElement* FindElement(std::int32_t id) const;
  template <typename T>
  T* Find(std::int32_t id) const {
    return dynamic_cast<T*>(FindElement(id));
  }
  // First visible interactive element under the client point, or null.
  core::UiElement* ElementAt(std::int32_t x, std::int32_t y) const;

  WindowScreen* screen() const { return screen_; }
  void SetScreen(WindowScreen* screen) { screen_ = screen; }

  bool advancedExpanded = false;
  bool mouseTracking = false;
  // The element the left button went down on; its command runs if it comes up there too.
  core::UiElement* pressed = nullptr;

  // The keyboard focus: an element id, kAgreementLinkId, or 0 (the window itself).
  std::int32_t focused() const { return focused_; }
  // Moves the focus (0: to the window) and says so to screen readers; repaints the ring.
  void Focus(std::int32_t id);
  // Whether the focus ring is drawn: once the keyboard has been used (or Windows always shows
  // focus), never for someone who only uses the mouse.
  bool focusVisible() const { return focusVisible_; }
  void SetFocusVisible(bool visible);
  // The focus ring is drawn only while the window itself has the keyboard focus.
  bool ShowsFocusRing() const;

  const core::Palette& palette() const { return palette_; }
  bool highContrast() const { return highContrast_; }
  // Switches between the product's colours and the system's (high contrast) and repaints.
  void SetHighContrast(bool on);
  // Reads Windows' high-contrast setting and the system colours again.
  void FollowSystemColours();

  FontCache& fonts() const { return fonts_; }
  PaintBuffers& buffers() { return buffers_; }
  Gdiplus::Image* logo() const { return logo_.get(); }

  // Where the agreement's link text "用户协议" is drawn (measured as the drawing measures it).
  core::Bounds AgreementLinkBounds() const;
  // Places the version tag by the layout for its current text.
  void PlaceVersionTag();

  // After any change of the elements: keeps the focus on a control that can take it, and
  // tells screen readers what changed.
  void Announce();

  // The screen-reader object (WM_GETOBJECT).
  win::AccessibleServer& accessible() { return accessible_; }

  // win::AccessibleSource
  HWND AccessibleWindow() const override { return window_; }
  long PartCount() const override;
  win::AccessiblePart Part(long number) const override;
  long FocusedPart() const override;
  long PartAt(POINT client) const override;
  void DoDefaultAction(long number) override;
  void TakeFocus(long number) override;

 private:
  void CheckThread() const;

  const HWND window_;
  const DWORD thread_;
  core::Scales scales_;
  core::WindowLayout layout_;
  core::ElementList elements_;
  WindowScreen* screen_ = nullptr;
  std::int32_t focused_ = 0;
  std::vector<std::int32_t> lastOrder_;  // the focus order the last Announce saw
  bool announcing_ = false;
  bool focusVisible_ = false;
  bool highContrast_ = false;
  core::Palette palette_;
  mutable FontCache fonts_;
  PaintBuffers buffers_;
  std::unique_ptr<Gdiplus::Image> logo_;
  win::AccessibleServer accessible_;
};

// Posted to the window to carry out a part's default action after a screen reader's call has
// returned: wParam is the element id.
inline constexpr UINT kActivateMessage = WM_APP + 2;

// An element touched off the window thread is traced (a race with the window's painting), and
// ends the process while violations are fatal (the test programs make them so). Returns the
// previous setting.
bool SetWindowThreadViolationsFatal(bool fatal);

}  // namespace ui
