// What a screen reader reads of a window that draws its controls itself: an IAccessible for
// the window's client area whose simple children are the drawn parts, and the WinEvents that
// tell assistive technology when a part changes. Window thread only (calls from other
// processes arrive through COM on that thread).
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct IAccessible;

namespace win {

struct AccessiblePart {
  std::wstring name;
  long role = 0;   // ROLE_SYSTEM_*
  long state = 0;  // STATE_SYSTEM_*
  std::wstring value;
  std::wstring defaultAction;
  RECT bounds{};  // client coordinates
};

// The window's side: its parts, numbered from 1 for the whole life of the window.
class AccessibleSource {
 public:
  virtual ~AccessibleSource() = default;
  virtual HWND AccessibleWindow() const = 0;
  virtual long PartCount() const = 0;
  virtual AccessiblePart Part(long number) const = 0;
  // The part with the keyboard focus; 0 when the window itself has it.
  virtual long FocusedPart() const = 0;
  // The visible part at a client point; 0 when none.
  virtual long PartAt(POINT client) const = 0;
  // What a click does; carried out after the call has returned (a box it shows must not hold
  // the screen reader's call).
  virtual void DoDefaultAction(long number) = 0;
  virtual void TakeFocus(long number) = 0;
};

// Whether Windows' high contrast is on (Settings, Accessibility, Contrast themes): then a
// window that draws itself uses the system colours.
bool HighContrastIsOn();

class AccessibleObject;

// Serves one window: answers WM_GETOBJECT and raises the events of what changed.
class AccessibleServer {
 public:
  explicit AccessibleServer(AccessibleSource& source);
  ~AccessibleServer();  // screen readers that still hold the object get "gone" from then on
  AccessibleServer(const AccessibleServer&) = delete;
  AccessibleServer& operator=(const AccessibleServer&) = delete;

  // WM_GETOBJECT: the answer, or nothing (has_value false) for other objects, which the
  // window procedure leaves to DefWindowProc.
  bool Answer(WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Compares every part with what was announced last and raises SHOW, HIDE, STATECHANGE,
  // NAMECHANGE and VALUECHANGE (this at most once a second, except for 100 %).
  void AnnounceChanges();
  // EVENT_OBJECT_FOCUS for the focused part (or the window), when the window has the focus.
  void AnnounceFocus();

 private:
  struct Announced {
    bool visible = false;
    long state = 0;
    std::wstring name;
    std::wstring value;
  };
  AccessibleSource& source_;
  AccessibleObject* object_ = nullptr;
  std::vector<Announced> announced_;
  bool primed_ = false;
  DWORD lastValueEvent_ = 0;
};

}  // namespace win
