/*
 * Keeps the installer window's state in one object stored in the window's GWLP_USERDATA, so
 * message handlers reach it through Of. The constructor builds each element from the element
 * table, gives it its layout box, picks the palette and only then attaches itself. Element access
 * goes through CheckThread, which traces a call from another thread and aborts only while
 * violations are fatal. The same object answers screen readers: part numbers count from 1 through
 * kReadingOrder, and focus moves, colour changes and Announce repaint at once through PaintNow.
 */
#include "ui/installer_window.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "core/element_table.h"
#include "ui/element_drawing.h"
#include "ui/window_screen.h"
#include "win/handles.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace ui {
namespace {

// Process-wide and atomic, so it can be set from any thread before or while windows run.
std::atomic<bool> threadViolationsFatal{false};

// Maps an element id to its box in the computed layout; ids without a case get empty bounds.
core::Bounds BoundsFor(std::int32_t id, const core::WindowLayout& l) {
  switch (id) {
    case core::kCloseButtonId:
      return l.closeButton;
    case core::kInstallButtonId:
      return l.installButton;
    case core::kAgreementCheckboxId:
      return l.agreementCheckbox;
    case core::kChangeDirButtonId:
      return l.changeDirButton;
    case core::kAdvancedButtonId:
      return l.advancedButton;
    case core::kEnterOfficeButtonId:
      return l.enterOfficeButton;
    case core::kProgressBarId:
      return l.progressBar;
    case core::kStatusLineId:
      return l.statusLine;
    case core::kInstallPathId:
      return l.installPathBox;
    default:
      return {};  // the version tag is placed once it has a text
  }
}

// StaticText and any unlisted role both end as ROLE_SYSTEM_STATICTEXT.
long RoleOf(core::AccessibleRole role) {
  switch (role) {
    case core::AccessibleRole::PushButton:
      return ROLE_SYSTEM_PUSHBUTTON;
    case core::AccessibleRole::CheckBox:
      return ROLE_SYSTEM_CHECKBUTTON;
    case core::AccessibleRole::Link:
      return ROLE_SYSTEM_LINK;
    case core::AccessibleRole::ProgressBar:
      return ROLE_SYSTEM_PROGRESSBAR;
    case core::AccessibleRole::StaticText:
      break;
  }
  return ROLE_SYSTEM_STATICTEXT;
}

// Reorders a COLORREF (0x00BBGGRR) into opaque ARGB: pure red 0x000000FF becomes 0xFFFF0000.
core::Argb SystemColour(int index) {
  const COLORREF c = GetSysColor(index);
  return 0xFF000000u | (static_cast<core::Argb>(GetRValue(c)) << 16) |
         (static_cast<core::Argb>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

bool SetWindowThreadViolationsFatal(bool fatal) { return threadViolationsFatal.exchange(fatal); }

// accessible_ is constructed last of the members, after logo_, and holds a reference to this
// object.
InstallerWindow::InstallerWindow(HWND window, const core::Scales& scales,
                                 std::unique_ptr<Gdiplus::Image> logo)
    : window_(window),
      thread_(GetCurrentThreadId()),
      scales_(scales),
      layout_(core::ComputeLayout(scales)),
      palette_(core::ProductPalette()),
      logo_(std::move(logo)),
      accessible_(*this) {
  for (const core::ElementRow& row : core::kElementTable) {
    std::unique_ptr<core::UiElement> element = core::MakeElement(row);
    element->bounds = BoundsFor(row.id, layout_);
    elements_.push_back(std::move(element));
  }
  highContrast_ = win::HighContrastIsOn();
  if (highContrast_) FollowSystemColours();
  // Attached last, so Of never hands out a half-built object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

InstallerWindow::~InstallerWindow() {
  // Detaches only if the window still points here, leaving another object's attachment alone.
  if (Of(window_) == this) SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
}

InstallerWindow* InstallerWindow::Of(HWND window) {
  // A destroyed handle gives null rather than reading its user data.
  return IsWindow(window)
             ? reinterpret_cast<InstallerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))
             : nullptr;
}

void InstallerWindow::CheckThread() const {
  if (thread_ == GetCurrentThreadId()) return;
  win::TraceProblem(L"an element was touched off the window thread", L"ui::InstallerWindow");
  // Without the fatal setting the call goes on after the trace.
  if (threadViolationsFatal.load()) std::abort();
}

const core::ElementList& InstallerWindow::elements() const {
  CheckThread();
  return elements_;
}

core::UiElement* InstallerWindow::FindElement(std::int32_t id) const {
  CheckThread();
  for (const auto& element : elements_) {
    if (element->id == id) return element.get();
  }
  return nullptr;
}

core::UiElement* InstallerWindow::ElementAt(std::int32_t x, std::int32_t y) const {
  CheckThread();
  return core::ElementAt(elements_, x, y);
}

void InstallerWindow::Focus(std::int32_t id) {
  CheckThread();
  // Re-focusing the current element neither announces nor repaints.
  if (id == focused_) return;
  focused_ = id;
  accessible_.AnnounceFocus();
  PaintNow(window_);
}

void InstallerWindow::SetFocusVisible(bool visible) {
  if (visible == focusVisible_) return;
  focusVisible_ = visible;
  // With the focus on the window itself there is no ring to redraw.
  if (focused_ != 0) PaintNow(window_);
}

bool InstallerWindow::ShowsFocusRing() const {
  return focusVisible_ && focused_ != 0 && GetFocus() == window_;
}

void InstallerWindow::SetHighContrast(bool on) {
  highContrast_ = on;
  FollowSystemColours();
}

void InstallerWindow::FollowSystemColours() {
  if (highContrast_) {
    palette_ = core::HighContrastPalette(core::SystemColours{
        SystemColour(COLOR_WINDOW), SystemColour(COLOR_WINDOWTEXT), SystemColour(COLOR_HIGHLIGHT),
        SystemColour(COLOR_HIGHLIGHTTEXT), SystemColour(COLOR_HOTLIGHT),
        SystemColour(COLOR_GRAYTEXT), SystemColour(COLOR_BTNFACE), SystemColour(COLOR_BTNTEXT)});
  } else {
    palette_ = core::ProductPalette();
  }
  // The cached static layer holds background, border, logo and title in the old colours, so it
  // must be redrawn.
  buffers_.staticValid = false;
  if (IsWindowVisible(window_)) PaintNow(window_);
}

core::Bounds InstallerWindow::AgreementLinkBounds() const {
  const auto* box = Find<core::CheckboxElement>(core::kAgreementCheckboxId);
  if (box == nullptr || box->linkText.empty()) return {};
  const win::WindowDc dc(window_);
  Gdiplus::Graphics graphics(dc.get());
  const CheckboxLink link = MeasureCheckboxLink(*box, graphics, *this);
  // The float measurements are truncated, and the width gets one extra pixel.
  return {static_cast<std::int32_t>(link.x), static_cast<std::int32_t>(link.y),
          static_cast<std::int32_t>(link.width) + 1, static_cast<std::int32_t>(link.height)};
}

void InstallerWindow::PlaceVersionTag() {
  auto* tag = Find<core::VersionTagElement>(core::kVersionTagId);
  if (tag == nullptr) return;
  if (tag->label.empty()) {
    // An element with no text gets empty bounds.
    tag->bounds = {};
    return;
  }
  const win::WindowDc dc(window_);
  Gdiplus::Graphics graphics(dc.get());
  const Gdiplus::SizeF size = MeasureText(graphics, tag->label, fonts_.Text(10 * scales_.text));
  tag->bounds = core::VersionTagBounds(scales_, layout_.width, size.Width, size.Height);
}

void InstallerWindow::Announce() {
  CheckThread();
  // The guard matters because Focus below paints, and painting calls back into Announce.
  if (announcing_) return;  // a focus move below paints, and painting announces
  announcing_ = true;
  // A control that went away (hidden or disabled) leaves the focus with the window; the one
  // that a run ends with, or the install button once it can be used, takes it from there.
  const std::vector<std::int32_t> order = core::FocusOrder(elements_);
  const auto has = [&order](std::int32_t id) {
    return std::find(order.begin(), order.end(), id) != order.end();
  };
  // If the focused control has left the focus order (hidden or disabled), the focus falls back to
  // the window.
  if (focused_ != 0 && !has(focused_)) Focus(0);
  if (focused_ == 0) {
    // The enter-office button is tried before the install button, and only one that has just
    // joined the order takes the focus. For example, when a run ends and the enter-office button
    // appears while the focus is on the window, that button takes it.
    for (std::int32_t id : {core::kEnterOfficeButtonId, core::kInstallButtonId}) {
      if (has(id) && std::find(lastOrder_.begin(), lastOrder_.end(), id) == lastOrder_.end()) {
        Focus(id);
        break;
      }
    }
  }
  // Saved so the next call can tell which ids are new.
  lastOrder_ = order;
  accessible_.AnnounceChanges();
  announcing_ = false;
}

// Parts are numbered 1 to this count, in reading order.
long InstallerWindow::PartCount() const { return static_cast<long>(core::kReadingOrder.size()); }

win::AccessiblePart InstallerWindow::Part(long number) const {
  // Part 1 is kReadingOrder[0]; at() throws std::out_of_range for 0 or for numbers past the count.
  const std::int32_t id = core::kReadingOrder.at(static_cast<std::size_t>(number - 1));
  const core::AccessibleItem item =
      core::Describe(elements(), id, focused_,
                     id == core::kAgreementLinkId ? AgreementLinkBounds() : core::Bounds{});
  win::AccessiblePart part;
  part.name = win::Utf8ToWide(item.name);
  part.role = RoleOf(item.role);
  part.value = win::Utf8ToWide(item.value);
  part.defaultAction = win::Utf8ToWide(item.defaultAction);
  // Converts x/y/width/height to edges: {10, 20, 30, 40} becomes {10, 20, 40, 60}.
  part.bounds = RECT{item.bounds.x, item.bounds.y, item.bounds.x + item.bounds.width,
                     item.bounds.y + item.bounds.height};
  if (!item.visible) part.state |= STATE_SYSTEM_INVISIBLE;
  if (item.focusable) part.state |= STATE_SYSTEM_FOCUSABLE;
  if (item.focused) part.state |= STATE_SYSTEM_FOCUSED;
  if (item.checked) part.state |= STATE_SYSTEM_CHECKED;
  if (item.unavailable) part.state |= STATE_SYSTEM_UNAVAILABLE;
  if (item.role == core::AccessibleRole::Link) part.state |= STATE_SYSTEM_LINKED;
  if (item.role == core::AccessibleRole::StaticText) part.state |= STATE_SYSTEM_READONLY;
  return part;
}

long InstallerWindow::FocusedPart() const { return core::PartNumber(focused_); }

long InstallerWindow::PartAt(POINT client) const {
  const auto* box = Find<core::CheckboxElement>(core::kAgreementCheckboxId);
  // The link is tested first, and only while its checkbox is visible.
  if (box != nullptr && box->visible && AgreementLinkBounds().Contains(client.x, client.y)) {
    return core::PartNumber(core::kAgreementLinkId);
  }
  if (const core::UiElement* hit = ElementAt(client.x, client.y)) return core::PartNumber(hit->id);
  // ElementAt returns only interactive elements, so the text lines are hit-tested here, and only
  // while they are shown with text.
  for (std::int32_t id : {core::kStatusLineId, core::kInstallPathId}) {
    const core::UiElement* text = FindElement(id);
    if (text != nullptr && text->visible && !text->label.empty() &&
        text->bounds.Contains(client.x, client.y)) {
      return core::PartNumber(id);
    }
  }
  // 0 stands for the window itself.
  return 0;
}

void InstallerWindow::DoDefaultAction(long number) {
  const std::int32_t id = core::kReadingOrder.at(static_cast<std::size_t>(number - 1));
  // Posted rather than run here, so the action happens after the screen reader's call returns.
  PostMessageW(window_, kActivateMessage, static_cast<WPARAM>(id), 0);
}

void InstallerWindow::TakeFocus(long number) {
  // 0 moves the focus to the window and leaves the ring setting unchanged.
  if (number == 0) {
    Focus(0);
    return;
  }
  Focus(core::kReadingOrder.at(static_cast<std::size_t>(number - 1)));
  // A screen reader's focus move shows the ring, as a keyboard move does.
  SetFocusVisible(true);
}

}  // namespace ui
