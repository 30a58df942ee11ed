#include <windows.h>

#include "system/addin_registration.h"

#include "system/handles.h"
#include "system/registry.h"
#include "system/text_encoding.h"

namespace sys {
namespace {

struct Slot {
  const wchar_t* officeApp;
  const wchar_t* suffix;
  const wchar_t* wpsApp;
};
constexpr Slot kSlots[] = {
    {L"Word", L"Word", L"WPS"}, {L"Excel", L"Excel", L"ET"}, {L"PowerPoint", L"PPT", L"WPP"}};

struct Opening {
  HKEY root;
  bool plainPath;  // key A, else key B (WOW6432Node)
  REGSAM view;
};
// Machine hive: A 64-bit, A 32-bit, B 64-bit, B 32-bit; then the user hive, key A, no view.
const Opening kOpenings[] = {{HKEY_LOCAL_MACHINE, true, KEY_WOW64_64KEY},
                             {HKEY_LOCAL_MACHINE, true, KEY_WOW64_32KEY},
                             {HKEY_LOCAL_MACHINE, false, KEY_WOW64_64KEY},
                             {HKEY_LOCAL_MACHINE, false, KEY_WOW64_32KEY},
                             {HKEY_CURRENT_USER, true, 0}};

}  // namespace

void RegisterAddins(const std::string& productName, const std::string& description,
                    const std::wstring& dir) {
  const std::wstring name = win::Utf8ToWide(productName);
  const std::wstring desc = win::Utf8ToWide(description);
  for (const Slot& slot : kSlots) {
    const std::wstring addin = std::wstring(L"VERezazi2025.") + slot.suffix;
    const std::wstring tail = std::wstring(slot.officeApp) + L"\\Addins\\" + addin;
    const std::wstring manifest = L"file:///" + dir + addin + L".vsto|vstolocal";
    for (const Opening& o : kOpenings) {
      const std::wstring path = (o.plainPath ? L"SOFTWARE\\Microsoft\\Office\\"
                                             : L"SOFTWARE\\WOW6432Node\\Microsoft\\Office\\") +
                                tail;
      win::RegKey key = CreateKey(o.root, path, o.view);
      if (!key) continue;
      SetString(key.get(), L"FriendlyName", name);
      SetString(key.get(), L"Description", desc);
      SetDword(key.get(), L"LoadBehavior", 3);
      SetDword(key.get(), L"CommandLineSafe", 1);
      SetDword(key.get(), L"Bits", 64);
      SetString(key.get(), L"Manifest", manifest);
    }
    for (const Opening& o : kOpenings) {
      const std::wstring path = (o.plainPath ? L"SOFTWARE\\Kingsoft\\Office\\"
                                             : L"SOFTWARE\\WOW6432Node\\Kingsoft\\Office\\") +
                                std::wstring(slot.wpsApp) + L"\\AddinsWL";
      win::RegKey key = CreateKey(o.root, path, o.view);
      if (key) SetString(key.get(), addin.c_str(), L"");
    }
  }
}

void UnregisterAddins(RemovalReport& report) {
  for (const Slot& slot : kSlots) {
    const std::wstring addin = std::wstring(L"VERezazi2025.") + slot.suffix;
    for (const Opening& o : kOpenings) {
      DeleteKeyAndEmptyParents(o.root,
                               (o.plainPath ? L"SOFTWARE\\Microsoft\\Office\\"
                                            : L"SOFTWARE\\WOW6432Node\\Microsoft\\Office\\") +
                                   std::wstring(slot.officeApp) + L"\\Addins\\" + addin,
                               o.view, report);
      DeleteValueAndEmptyKeys(o.root,
                              (o.plainPath ? L"SOFTWARE\\Kingsoft\\Office\\"
                                           : L"SOFTWARE\\WOW6432Node\\Kingsoft\\Office\\") +
                                  std::wstring(slot.wpsApp) + L"\\AddinsWL",
                              addin, o.view, report);
    }
  }
}

}  // namespace sys
