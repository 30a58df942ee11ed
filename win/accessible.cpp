/*
 * Serves a self-drawn window to screen readers and raises the WinEvents for its changes.
 * AccessibleServer::Answer creates one AccessibleObject on the first WM_GETOBJECT for the client
 * area and reuses it. The object answers every IAccessible call by asking the AccessibleSource,
 * with parts numbered 1 to PartCount and CHILDID_SELF (0) standing for the window. The server's
 * destructor detaches the object, so readers still holding it get RPC_E_DISCONNECTED instead of
 * reaching a destroyed source. AnnounceChanges keeps a snapshot of each part; its first call only
 * records, and later calls raise events for what differs from that snapshot.
 */
#include "win/accessible.h"

#include <oleacc.h>

namespace win {
namespace {

// Only these state bits are compared for EVENT_OBJECT_STATECHANGE; a change in any other bit,
// focus included, raises nothing.
constexpr long kChangeStates = STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_CHECKED;
// Milliseconds that must pass between two VALUECHANGE events, except for a value of exactly
// "100%".
constexpr DWORD kValueEventInterval = 1000;

// Empty text becomes a null BSTR, which Text turns into S_FALSE ("no text") rather than an empty
// string.
BSTR Copy(const std::wstring& text) {
  return text.empty() ? nullptr : SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

void SetI4(VARIANT* out, long value) {
  VariantInit(out);
  out->vt = VT_I4;
  out->lVal = value;
}

}  // namespace

// The COM object screen readers hold. It may outlive the window: once detached every call
// answers that the object is gone.
class AccessibleObject final : public IAccessible {
 public:
  // refs_ starts at 1 for the server's own reference, which the server's destructor releases. If
  // CreateStdAccessibleObject fails, standard_ stays null and get_accParent answers S_FALSE.
  explicit AccessibleObject(AccessibleSource* source) : source_(source) {
    // The window's standard client object answers for the parent.
    CreateStdAccessibleObject(source->AccessibleWindow(), OBJID_CLIENT, IID_IAccessible,
                              reinterpret_cast<void**>(&standard_));
  }
  AccessibleObject(const AccessibleObject&) = delete;
  AccessibleObject& operator=(const AccessibleObject&) = delete;

  // After this, every call that goes through Check, or tests source_, returns RPC_E_DISCONNECTED.
  // Nulling standard_ lets a second call, from the server's destructor and then from the last
  // Release, do no harm.
  void Detach() {
    source_ = nullptr;
    if (standard_ != nullptr) standard_->Release();
    standard_ = nullptr;
  }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *out = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&refs_));
  }
  // The destructor is private, so the last Release is the only way the object is destroyed; it
  // detaches first so that the standard object is released.
  STDMETHODIMP_(ULONG) Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) {
      Detach();
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  // IDispatch: screen readers call the interface directly.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (source_ == nullptr) return RPC_E_DISCONNECTED;
    return standard_ != nullptr ? standard_->get_accParent(parent) : S_FALSE;
  }
  STDMETHODIMP get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    if (source_ == nullptr) return RPC_E_DISCONNECTED;
    *count = source_->PartCount();
    return S_OK;
  }
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    // Parts are simple children with no IDispatch of their own: S_FALSE tells the caller to keep
    // asking this object with the child number.
    return number == CHILDID_SELF ? E_INVALIDARG : S_FALSE;  // simple children
  }
  STDMETHODIMP get_accName(VARIANT child, BSTR* out) override {
    return Text(child, out, [this](long number) {
      // The window itself is named by its title, cut at 255 characters by the 256-character
      // buffer.
      if (number != CHILDID_SELF) return source_->Part(number).name;
      wchar_t title[256] = {};
      GetWindowTextW(source_->AccessibleWindow(), title, 256);
      return std::wstring(title);
    });
  }
  STDMETHODIMP get_accValue(VARIANT child, BSTR* out) override {
    return Text(child, out, [this](long number) {
      return number == CHILDID_SELF ? std::wstring() : source_->Part(number).value;
    });
  }
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* out) override {
    return Text(child, out, [](long) { return std::wstring(); });
  }
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    SetI4(out, number == CHILDID_SELF ? ROLE_SYSTEM_CLIENT : source_->Part(number).role);
    return S_OK;
  }
  STDMETHODIMP get_accState(VARIANT child, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    long state = 0;
    // A part's FOCUSED bit is cleared whenever the window lacks the keyboard focus, so a source
    // can report it without checking the focus itself.
    const bool windowFocused = GetFocus() == source_->AccessibleWindow();
    if (number == CHILDID_SELF) {
      state = STATE_SYSTEM_FOCUSABLE;
      if (windowFocused && source_->FocusedPart() == 0) state |= STATE_SYSTEM_FOCUSED;
    } else {
      state = source_->Part(number).state;
      if (!windowFocused) state &= ~STATE_SYSTEM_FOCUSED;
    }
    SetI4(out, state);
    return S_OK;
  }
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* out) override {
    return Text(child, out, [](long) { return std::wstring(); });
  }
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return S_FALSE;
  }
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* out) override {
    return Text(child, out, [](long) { return std::wstring(); });
  }
  STDMETHODIMP get_accFocus(VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    if (source_ == nullptr) return RPC_E_DISCONNECTED;
    if (GetFocus() != source_->AccessibleWindow()) return S_FALSE;  // VT_EMPTY: not ours
    SetI4(out, source_->FocusedPart());
    return S_OK;
  }
  STDMETHODIMP get_accSelection(VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    return S_FALSE;
  }
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* out) override {
    return Text(child, out, [this](long number) {
      return number == CHILDID_SELF ? std::wstring() : source_->Part(number).defaultAction;
    });
  }
  STDMETHODIMP accSelect(long flags, VARIANT child) override {
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    // Only focus taking is supported; a part without FOCUSABLE gets S_FALSE and the focus does not
    // move.
    if ((flags & SELFLAG_TAKEFOCUS) == 0) return E_NOTIMPL;
    if (number != CHILDID_SELF && (source_->Part(number).state & STATE_SYSTEM_FOCUSABLE) == 0) {
      return S_FALSE;
    }
    SetFocus(source_->AccessibleWindow());
    source_->TakeFocus(number);
    return S_OK;
  }
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height,
                           VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
      return E_POINTER;
    }
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    const HWND window = source_->AccessibleWindow();
    RECT rect{};
    if (number == CHILDID_SELF) {
      GetClientRect(window, &rect);
    } else {
      rect = source_->Part(number).bounds;
    }
    // Bounds are kept in client coordinates, so only the corner is moved to the screen; width and
    // height stay as they are.
    POINT origin{rect.left, rect.top};
    ClientToScreen(window, &origin);
    *left = origin.x;
    *top = origin.y;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
  }
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    long from = 0;
    const HRESULT valid = Check(start, &from);
    if (valid != S_OK) return valid;
    const long count = source_->PartCount();
    long step = 0;
    long at = from;
    // FIRSTCHILD starts at 0 and LASTCHILD at count + 1, so the loop's first step lands on part 1
    // or part count. Example with two parts: LASTCHILD gives at = 3, then 2; if part 2 is
    // invisible, the loop goes on to 1.
    switch (direction) {
      case NAVDIR_FIRSTCHILD:
        if (from != CHILDID_SELF) return E_INVALIDARG;
        at = 0;
        step = 1;
        break;
      case NAVDIR_LASTCHILD:
        if (from != CHILDID_SELF) return E_INVALIDARG;
        at = count + 1;
        step = -1;
        break;
      case NAVDIR_NEXT:
      case NAVDIR_DOWN:
      case NAVDIR_RIGHT:
        if (from == CHILDID_SELF) return S_FALSE;  // the window's siblings are not ours
        step = 1;
        break;
      case NAVDIR_PREVIOUS:
      case NAVDIR_UP:
      case NAVDIR_LEFT:
        if (from == CHILDID_SELF) return S_FALSE;
        step = -1;
        break;
      default:
        return E_INVALIDARG;
    }
    // Hidden parts are passed over, as a reader moving through the window expects.
    for (at += step; at >= 1 && at <= count; at += step) {
      if ((source_->Part(at).state & STATE_SYSTEM_INVISIBLE) == 0) {
        SetI4(out, at);
        return S_OK;
      }
    }
    return S_FALSE;
  }
  STDMETHODIMP accHitTest(long x, long y, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    if (source_ == nullptr) return RPC_E_DISCONNECTED;
    const HWND window = source_->AccessibleWindow();
    POINT point{x, y};
    ScreenToClient(window, &point);
    RECT client{};
    GetClientRect(window, &client);
    // A point outside the client area is not this object's; inside it, a PartAt result of 0
    // reports the window itself.
    if (!PtInRect(&client, point)) return S_FALSE;
    SetI4(out, source_->PartAt(point));
    return S_OK;
  }
  STDMETHODIMP accDoDefaultAction(VARIANT child) override {
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    if (number == CHILDID_SELF) return DISP_E_MEMBERNOTFOUND;
    const AccessiblePart part = source_->Part(number);
    if (part.defaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
    // A hidden or unavailable part refuses the action; a part with no action text answers as
    // having no action at all.
    if ((part.state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE)) != 0) return E_FAIL;
    source_->DoDefaultAction(number);
    return S_OK;
  }
  STDMETHODIMP put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  STDMETHODIMP put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~AccessibleObject() = default;

  // S_OK with the child's number (CHILDID_SELF for the window) when child names one.
  HRESULT Check(const VARIANT& child, long* number) const {
    if (source_ == nullptr) return RPC_E_DISCONNECTED;
    if (child.vt != VT_I4) return E_INVALIDARG;
    // Valid numbers run from 0 (the window) to PartCount; with two parts only 0, 1 and 2 pass.
    if (child.lVal < 0 || child.lVal > source_->PartCount()) return E_INVALIDARG;
    *number = child.lVal;
    return S_OK;
  }

  template <typename Read>
  HRESULT Text(const VARIANT& child, BSTR* out, Read read) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    long number = 0;
    const HRESULT valid = Check(child, &number);
    if (valid != S_OK) return valid;
    *out = Copy(read(number));
    return *out != nullptr ? S_OK : S_FALSE;
  }

  LONG refs_ = 1;
  AccessibleSource* source_;
  IAccessible* standard_ = nullptr;
};

// A failed SystemParametersInfoW call counts as high contrast being off.
bool HighContrastIsOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof contrast;
  return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
         (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

AccessibleServer::AccessibleServer(AccessibleSource& source) : source_(source) {}

AccessibleServer::~AccessibleServer() {
  if (object_ != nullptr) {
    object_->Detach();
    object_->Release();
  }
}

bool AccessibleServer::Answer(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The object id arrives in lParam and is compared as a 32-bit signed value, since OBJID_CLIENT
  // is negative; any other id returns false and is left to the window procedure.
  if (static_cast<LONG>(lParam) != static_cast<LONG>(OBJID_CLIENT)) return false;
  // Created once and kept until the destructor; LresultFromObject takes its own reference for the
  // caller.
  if (object_ == nullptr) object_ = new AccessibleObject(&source_);
  *result = LresultFromObject(IID_IAccessible, wParam, static_cast<IAccessible*>(object_));
  return true;
}

void AccessibleServer::AnnounceChanges() {
  const HWND window = source_.AccessibleWindow();
  const long count = source_.PartCount();
  // The first call sets the baseline without raising anything, so a reader hears no events for the
  // window's initial state.
  const bool first = !primed_;
  announced_.resize(static_cast<std::size_t>(count));
  primed_ = true;
  for (long number = 1; number <= count; ++number) {
    const AccessiblePart part = source_.Part(number);
    Announced& last = announced_[static_cast<std::size_t>(number - 1)];
    // now.value starts from the last announced value. A change held back by the interval therefore
    // stays pending, and a later call raises it once a second has passed.
    Announced now{(part.state & STATE_SYSTEM_INVISIBLE) == 0, part.state & kChangeStates, part.name,
                  last.value};
    if (!first) {
      const auto raise = [&](DWORD event) { NotifyWinEvent(event, window, OBJID_CLIENT, number); };
      if (now.visible != last.visible) raise(now.visible ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
      if (now.state != last.state) raise(EVENT_OBJECT_STATECHANGE);
      if (now.name != last.name) raise(EVENT_OBJECT_NAMECHANGE);
      if (part.value != last.value) {
        const DWORD tick = GetTickCount();
        // The subtraction is unsigned, so it stays correct when GetTickCount wraps. Example: the
        // last event was at 0 and the value changes to 20% at 500, so nothing is raised; at 1100
        // the value is 30%, which differs from the announced 10%, so the event is raised.
        if (part.value == L"100%" || tick - lastValueEvent_ >= kValueEventInterval) {
          raise(EVENT_OBJECT_VALUECHANGE);
          lastValueEvent_ = tick;
          now.value = part.value;
        }
      }
    } else {
      now.value = part.value;
    }
    last = now;
  }
}

void AccessibleServer::AnnounceFocus() {
  const HWND window = source_.AccessibleWindow();
  // Nothing is raised while another window has the focus; a focused part of 0 announces the window
  // itself.
  if (GetFocus() != window) return;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, source_.FocusedPart());
}

}  // namespace win
