// Reads the installer's window from another process, as assistive technology does, and types on
// it: the OBJID_CLIENT object's parts, its focus, hit tests and default actions through MSAA,
// the WinEvents it raises, keys through SendInput. Prints one JSON object (UTF-8).
//
// usage: a11y_probe <window title> <step>...
//   key:TAB | key:SHIFT+TAB | key:ENTER | key:SPACE | key:ESC | key:DOWN   type on the foreground
//   window (the installer's, or the box a waitbox step found)
//   tree            record every part (name, role, state, value, action, location) and the focus
//   do:N            accDoDefaultAction on part N
//   select:N        accSelect(SELFLAG_TAKEFOCUS) on part N
//   hit:X,Y         accHitTest at a client point of the window; records the part found
//   waitbox:CAPTION[:MS]  wait for a window of that caption and make it the key target
//   waitfocus:NAME[:MS]   wait until the focused part has that name
//   sleep:MS        pump events for that long
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The title given on the command line; the event hook compares against it until target is found.
std::wstring targetTitle;
// Stays null until FindWindowW finds the title; OnEvent uses that to tell early events from later
// ones.
HWND target = nullptr;     // the window read (the installer's, or the uninstaller's)
// Starts as target; waitbox moves it to a found box, and waitfocus moves it back.
HWND keyTarget = nullptr;  // where keys go
// JSON objects built by OnEvent, kept in arrival order and printed after the results.
std::vector<std::string> events;

// Two-pass conversion: the first call measures the UTF-8 size, the second fills a string of
// exactly that size; empty input returns at once, so a zero size is never allocated.
std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (char c : Utf8(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// With length -1 the size counts the terminating null, so the string is shrunk by one; a failed
// conversion gives size 0 and an empty result.
std::wstring Wide(const char* text) {
  const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), size);
  out.resize(static_cast<std::size_t>(size > 0 ? size - 1 : 0));
  return out;
}

// A VT_I4 VARIANT naming a child by id; id CHILDID_SELF (0) means the client object itself.
VARIANT Child(long id) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = id;
  return v;
}

// Takes ownership of the BSTR: copies it using SysStringLen, so embedded nulls are kept, then
// frees it; null gives an empty string.
std::wstring Take(BSTR text) {
  std::wstring out = text != nullptr ? std::wstring(text, SysStringLen(text)) : std::wstring();
  SysFreeString(text);
  return out;
}

// The MSAA object for target's client area, or null; every caller releases it.
IAccessible* ClientObject() {
  IAccessible* object = nullptr;
  AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                             reinterpret_cast<void**>(&object));
  return object;
}

std::wstring NameOf(IAccessible* object, long id) {
  BSTR name = nullptr;
  object->get_accName(Child(id), &name);
  return Take(name);
}

// Maps the six WinEvents the probe records to their short names; any other event gives null and is
// dropped.
const char* EventName(DWORD event) {
  switch (event) {
    case EVENT_OBJECT_FOCUS:
      return "focus";
    case EVENT_OBJECT_SHOW:
      return "show";
    case EVENT_OBJECT_HIDE:
      return "hide";
    case EVENT_OBJECT_STATECHANGE:
      return "state";
    case EVENT_OBJECT_NAMECHANGE:
      return "name";
    case EVENT_OBJECT_VALUECHANGE:
      return "value";
    default:
      return nullptr;
  }
}

// Records an event of target's client object: before target is known, the window's title must
// match; afterwards, the window handle must. Name and value come from the object the event names.
void CALLBACK OnEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                      DWORD time) {
  const char* name = EventName(event);
  if (name == nullptr || object != OBJID_CLIENT) return;
  if (target == nullptr) {  // an event of the window before it was looked for
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (targetTitle != title) return;
  } else if (window != target) {
    return;
  }
  std::wstring childName;
  std::wstring value;
  IAccessible* accessible = nullptr;
  VARIANT which;
  VariantInit(&which);
  if (SUCCEEDED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object),
                                          static_cast<DWORD>(child), &accessible, &which))) {
    BSTR text = nullptr;
    accessible->get_accName(which, &text);
    childName = Take(text);
    text = nullptr;
    accessible->get_accValue(which, &text);
    value = Take(text);
    accessible->Release();
  }
  events.push_back("{\"event\":\"" + std::string(name) + "\",\"child\":" + std::to_string(child) +
                   ",\"name\":" + Json(childName) + ",\"value\":" + Json(value) +
                   ",\"time\":" + std::to_string(time) + "}");
}

// Waits and dispatches messages for ms milliseconds; dispatching is what lets the out-of-context
// WinEvent callbacks run on this thread.
void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    const DWORD now = GetTickCount();
    // The signed difference survives GetTickCount wrapping: with end 0x10 and now 0xFFFFFFF0, end
    // - now is 0x20, so 32 ms remain, not a negative time.
    if (static_cast<LONG>(end - now) <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
}

void Key(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &input, sizeof input);
}

// Looks the name up in the table; an unknown name sends nothing and returns false. SHIFT is
// pressed around the key for SHIFT+TAB.
bool Type(const std::string& name) {
  const struct {
    const char* name;
    WORD key;
    bool shift;
  } keys[] = {{"TAB", VK_TAB, false},     {"SHIFT+TAB", VK_TAB, true}, {"ENTER", VK_RETURN, false},
              {"SPACE", VK_SPACE, false}, {"ESC", VK_ESCAPE, false},   {"DOWN", VK_DOWN, false},
              {"UP", VK_UP, false}};
  for (const auto& k : keys) {
    if (name != k.name) continue;
    // The window is brought to the front and given 100 ms before the keys, and 300 ms after them
    // to gather the events they raise.
    SetForegroundWindow(keyTarget);
    Pump(100);
    if (k.shift) Key(VK_SHIFT, false);
    Key(k.key, false);
    Key(k.key, true);
    if (k.shift) Key(VK_SHIFT, true);
    Pump(300);
    return true;
  }
  return false;
}

// Builds one JSON object: the client object's name, child count, focused child and, for children 1
// to count, their name, role, state, value, default action and location; null when there is no
// client object.
std::string Tree() {
  IAccessible* object = ClientObject();
  if (object == nullptr) return "null";
  long count = 0;
  object->get_accChildCount(&count);
  std::string parts = "[";
  for (long id = 1; id <= count; ++id) {
    BSTR value = nullptr;
    BSTR action = nullptr;
    VARIANT role;
    VARIANT state;
    VariantInit(&role);
    VariantInit(&state);
    object->get_accValue(Child(id), &value);
    object->get_accDefaultAction(Child(id), &action);
    object->get_accRole(Child(id), &role);
    object->get_accState(Child(id), &state);
    long x = 0, y = 0, w = 0, h = 0;
    object->accLocation(&x, &y, &w, &h, Child(id));
    // accLocation reports screen coordinates; they are turned into target's client coordinates,
    // the same space the hit step takes.
    POINT origin{x, y};
    ScreenToClient(target, &origin);
    if (id > 1) parts += ",";
    parts += "{\"child\":" + std::to_string(id) + ",\"name\":" + Json(NameOf(object, id)) +
             ",\"role\":" + std::to_string(role.lVal) + ",\"state\":" + std::to_string(state.lVal) +
             ",\"value\":" + Json(Take(value)) + ",\"action\":" + Json(Take(action)) +
             ",\"location\":[" + std::to_string(origin.x) + "," + std::to_string(origin.y) + "," +
             std::to_string(w) + "," + std::to_string(h) + "]}";
  }
  VARIANT focus;
  VariantInit(&focus);
  // The focus is printed as a number only when it comes back as VT_I4; any other type is written
  // as null.
  object->get_accFocus(&focus);
  BSTR name = nullptr;
  object->get_accName(Child(CHILDID_SELF), &name);
  const std::string result =
      "{\"name\":" + Json(Take(name)) + ",\"count\":" + std::to_string(count) +
      ",\"focus\":" + (focus.vt == VT_I4 ? std::to_string(focus.lVal) : "null") +
      ",\"parts\":" + parts + "]}";
  object->Release();
  return result;
}

// Id of the focused child, or -1 when there is no client object or the focus is not a VT_I4.
long FocusedPart() {
  IAccessible* object = ClientObject();
  if (object == nullptr) return -1;
  VARIANT focus;
  VariantInit(&focus);
  object->get_accFocus(&focus);
  object->Release();
  return focus.vt == VT_I4 ? focus.lVal : -1;
}

// "text:ms" into its two halves; ms defaults to fallback.
std::pair<std::string, DWORD> WithTimeout(const std::string& argument, DWORD fallback) {
  // The last colon is used and only all-digit text after it counts as a timeout: "Setup:5000"
  // gives ("Setup", 5000), while "Error: x" and "Setup:" stay whole with the fallback.
  const std::size_t colon = argument.rfind(':');
  if (colon != std::string::npos && colon + 1 < argument.size() &&
      argument.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
    return {argument.substr(0, colon), static_cast<DWORD>(std::stoul(argument.substr(colon + 1)))};
  }
  return {argument, fallback};
}

}  // namespace

// Exit codes: 2 for a missing title or an unknown step, 1 when the window never appears or a wait
// step fails, 0 otherwise; results are printed in step order.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  CoInitialize(nullptr);
  targetTitle = argv[1];
  // Every process's events from the start: a window that appears and changes at once (the
  // uninstaller's) is heard before it is found.
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_VALUECHANGE, nullptr,
                                             OnEvent, 0, 0, WINEVENT_OUTOFCONTEXT);
  // Up to 300 tries 100 ms apart, about 30 seconds, while pumping so that early events are still
  // recorded.
  for (int i = 0; i < 300 && target == nullptr; ++i) {
    target = FindWindowW(nullptr, targetTitle.c_str());
    if (target == nullptr) Pump(100);
  }
  if (target == nullptr) {
    std::printf("{\"error\":\"no window\"}\n");
    return 1;
  }
  keyTarget = target;
  std::vector<std::string> results;
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string step = Utf8(argv[i]);
    // A step splits at its first colon, so the argument may hold further colons, as in
    // waitbox:CAPTION:MS.
    const std::size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string argument = colon == std::string::npos ? "" : step.substr(colon + 1);
    std::string result = "null";
    if (verb == "key") {
      result = Type(argument) ? "true" : "false";
    } else if (verb == "tree") {
      result = Tree();
    } else if (verb == "do" || verb == "select") {
      IAccessible* object = ClientObject();
      HRESULT hr = E_FAIL;
      if (object != nullptr) {
        // The result is the HRESULT printed as a decimal number; E_FAIL stands when there was no
        // client object.
        hr = verb == "do" ? object->accDoDefaultAction(Child(std::stol(argument)))
                          : object->accSelect(SELFLAG_TAKEFOCUS, Child(std::stol(argument)));
        object->Release();
      }
      Pump(300);
      result = std::to_string(static_cast<long>(hr));
    } else if (verb == "hit") {
      // stol reads X and stops at the comma, and Y is read after it: "hit:10,20" tests client
      // point (10,20) after it is converted to screen coordinates.
      POINT point{std::stol(argument), std::stol(argument.substr(argument.find(',') + 1))};
      ClientToScreen(target, &point);
      IAccessible* object = ClientObject();
      VARIANT found;
      VariantInit(&found);
      if (object != nullptr) {
        object->accHitTest(point.x, point.y, &found);
        object->Release();
      }
      result = found.vt == VT_I4 ? std::to_string(found.lVal) : "null";
    } else if (verb == "waitbox") {
      const auto [caption, ms] = WithTimeout(argument, 30000);
      const std::wstring wanted = Wide(caption.c_str());
      HWND box = nullptr;
      const DWORD end = GetTickCount() + ms;
      while (box == nullptr && static_cast<LONG>(end - GetTickCount()) > 0) {
        // "#32770" is the standard dialog window class, so only dialog boxes with that caption are
        // matched, not other windows with the same title.
        box = FindWindowW(L"#32770", wanted.c_str());
        if (box == nullptr) Pump(100);
      }
      if (box != nullptr) keyTarget = box;
      Pump(300);
      result = box != nullptr ? "true" : "false";
      if (box == nullptr) ++failures;
    } else if (verb == "waitfocus") {
      const auto [name, ms] = WithTimeout(argument, 30000);
      const std::wstring wanted = Wide(name.c_str());
      bool seen = false;
      const DWORD end = GetTickCount() + ms;
      while (!seen && static_cast<LONG>(end - GetTickCount()) > 0) {
        // Keys after a waitfocus step go to target again, even if an earlier waitbox moved them to
        // a box.
        keyTarget = target;
        const long part = FocusedPart();
        if (part > 0) {
          IAccessible* object = ClientObject();
          seen = object != nullptr && NameOf(object, part) == wanted;
          if (object != nullptr) object->Release();
        }
        if (!seen) Pump(200);
      }
      result = seen ? "true" : "false";
      if (!seen) ++failures;
    } else if (verb == "sleep") {
      Pump(static_cast<DWORD>(std::stoul(argument)));
    } else {
      std::printf("{\"error\":\"unknown step %s\"}\n", step.c_str());
      return 2;
    }
    results.push_back(result);
  }
  Pump(300);  // the last step's events
  UnhookWinEvent(hook);
  std::string out = "{\"results\":[";
  for (std::size_t i = 0; i < results.size(); ++i) out += (i ? "," : "") + results[i];
  out += "],\"events\":[";
  for (std::size_t i = 0; i < events.size(); ++i) out += (i ? "," : "") + events[i];
  out += "]}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Step results and events are written as one line of UTF-8 JSON, and the exit code shows whether
  // every wait step succeeded.
  return failures == 0 ? 0 : 1;
}
