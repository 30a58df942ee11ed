/*
 * Shows the uninstaller's progress in a popup centred on the screen and scaled to the system DPI,
 * with a status line above a thin bar. SetText maps a step's text to a percentage by its place in
 * text::kSteps. Show then paints at once, tells screen readers, and runs the queued messages,
 * because the removal calls it on this same thread between its steps. The window procedure finds
 * the object through GWLP_USERDATA, paints from text_ and percent_, and answers WM_GETOBJECT
 * through accessible_, which describes parts with Part and PartAt.
 */
#include "uninstall/progress_window.h"

#include <oleacc.h>

#include <algorithm>
#include <iterator>

#include "uninstall/uninstall_texts.h"
#include "win/handles.h"

namespace uninstall {
namespace {

constexpr wchar_t kClass[] = L"TessaroUninstallWindow";

// Reads the screen's pixels per logical inch; when no DC is had or it reports zero, 96 is used, so
// the sizes below keep their base values.
int SystemDpi() {
  const win::WindowDc screen(nullptr);
  const int dpi = screen.get() != nullptr ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

}  // namespace

ProgressWindow::ProgressWindow(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = Procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32514));  // IDC_WAIT
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(101));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kClass;
  RegisterClassExW(&windowClass);

  // Sizes are given at 96 dpi and scaled: at 144 dpi the 380×120 window becomes 570×180, and the
  // font's character height becomes 21 pixels.
  dpi_ = SystemDpi();
  const int width = MulDiv(380, dpi_, 96);
  const int height = MulDiv(120, dpi_, 96);
  font_ = CreateFontW(-MulDiv(14, dpi_, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                      DEFAULT_PITCH, L"Microsoft YaHei");
  // No system menu: the steps are short and must not stop half-way.
  window_ = CreateWindowExW(0, kClass, text::kWindowTitle, WS_POPUP | WS_CAPTION | WS_BORDER,
                            (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                            (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr,
                            nullptr, instance, this);
  // When creation fails, window_ stays null, Show returns at once, and the removal goes on with no
  // window.
  if (window_ != nullptr) {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
  }
}

ProgressWindow::~ProgressWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
  if (font_ != nullptr) DeleteObject(font_);
}

void ProgressWindow::SetText(const std::wstring& text) {
  text_ = text;
  const auto* at = std::find_if(std::begin(text::kSteps), std::end(text::kSteps),
                                [&text](const wchar_t* step) { return text == step; });
  // A text not in kSteps changes the line but leaves the bar as it was. If kSteps held five texts,
  // the third would give 2 * 100 / 5 = 40.
  if (at != std::end(text::kSteps)) {
    // A step shown is a step begun: the bar shows the steps before it as done.
    percent_ = static_cast<int>((at - std::begin(text::kSteps)) * 100 / std::size(text::kSteps));
  }
  Show();
}

void ProgressWindow::Finish() {
  percent_ = 100;
  Show();
}

void ProgressWindow::Show() {
  if (window_ == nullptr) return;
  InvalidateRect(window_, nullptr, TRUE);
  UpdateWindow(window_);
  accessible_.AnnounceChanges();
  // Runs every queued message, so the window keeps answering, including screen readers'
  // WM_GETOBJECT, while the removal holds this thread.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

RECT ProgressWindow::TextArea() const {
  RECT client{};
  GetClientRect(window_, &client);
  // The text takes the top three fifths of the client area, and the bar begins right below it.
  client.bottom = client.top + (client.bottom - client.top) * 3 / 5;
  return client;
}

RECT ProgressWindow::BarArea() const {
  RECT client{};
  GetClientRect(window_, &client);
  // The bar is inset 40 units on each side and is 6 units tall.
  const int margin = MulDiv(40, dpi_, 96);
  const int top = TextArea().bottom;
  return RECT{client.left + margin, top, client.right - margin, top + MulDiv(6, dpi_, 96)};
}

win::AccessiblePart ProgressWindow::Part(long number) const {
  win::AccessiblePart part;
  if (number == 1) {
    part.name = text_;
    part.role = ROLE_SYSTEM_STATICTEXT;
    part.state = STATE_SYSTEM_READONLY | (text_.empty() ? STATE_SYSTEM_INVISIBLE : 0);
    part.bounds = TextArea();
  } else {
    part.name = text::kProgressName;
    part.role = ROLE_SYSTEM_PROGRESSBAR;
    part.state = STATE_SYSTEM_READONLY;
    part.value = std::to_wstring(percent_) + L"%";
    part.bounds = BarArea();
  }
  return part;
}

// Part numbers match Part: 1 is the text, 2 is the bar, and 0 is the window itself.
long ProgressWindow::PartAt(POINT client) const {
  const RECT text = TextArea();
  const RECT bar = BarArea();
  if (PtInRect(&bar, client)) return 2;
  if (PtInRect(&text, client)) return 1;
  return 0;
}

LRESULT CALLBACK ProgressWindow::Procedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  // WM_NCCREATE is the first message that carries this pointer; messages before it find zero here
  // and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_GETOBJECT) {
    LRESULT answer = 0;
    // When accessible_ does not answer, the message falls through to DefWindowProcW.
    if (self->accessible_.Answer(wParam, lParam, &answer)) return answer;
  }
  if (message == WM_PAINT) {
    // The product's grey and green; the system's colours when high contrast is on.
    const bool contrast = win::HighContrastIsOn();
    const COLORREF textColour = contrast ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0x3C, 0x3C, 0x3C);
    const COLORREF track = contrast ? GetSysColor(COLOR_WINDOWTEXT) : RGB(0xE6, 0xE6, 0xE6);
    const COLORREF done = contrast ? GetSysColor(COLOR_HIGHLIGHT) : RGB(0x07, 0xC1, 0x60);
    const win::PaintScope paint(window);
    RECT text = self->TextArea();
    const win::SelectedObject font(paint.dc(), self->font_);
    SetBkMode(paint.dc(), TRANSPARENT);
    SetTextColor(paint.dc(), textColour);
    DrawTextW(paint.dc(), self->text_.c_str(), -1, &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    RECT bar = self->BarArea();
    const win::GdiBrush trackBrush(CreateSolidBrush(track));
    FrameRect(paint.dc(), &bar, trackBrush.get());
    RECT filled = bar;
    // At 50 percent a 300-pixel bar fills 150 pixels; at 0 the fill is empty and FillRect is
    // skipped.
    filled.right = bar.left + (bar.right - bar.left) * self->percent_ / 100;
    const win::GdiBrush doneBrush(CreateSolidBrush(done));
    if (filled.right > filled.left) FillRect(paint.dc(), &filled, doneBrush.get());
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace uninstall
