#include <windows.h>

#include "system/addin_registration.h"

#include "system/registry_removal.h"
#include "system/user_account.h"
#include "win/handles.h"
#include "win/registry.h"
#include "win/text_encoding.h"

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
// Machine hive: A 64-bit, A 32-bit, B 64-bit, B 32-bit; then the user hive (null: that of the
// user installed for, sys::UserRegistry), key A, no view.
const Opening kOpenings[] = {{HKEY_LOCAL_MACHINE, true, KEY_WOW64_64KEY},
                             {HKEY_LOCAL_MACHINE, true, KEY_WOW64_32KEY},
                             {HKEY_LOCAL_MACHINE, false, KEY_WOW64_64KEY},
                             {HKEY_LOCAL_MACHINE, false, KEY_WOW64_32KEY},
                             {nullptr, true, 0}};

HKEY RootOf(const Opening& o) { return o.root != nullptr ? o.root : UserRegistry(); }

// The add-in's own key under Office's "Addins", as the opening sees the registry.
std::wstring OfficeAddinKey(const Opening& o, const Slot& slot, const std::wstring& addin) {
  return (o.plainPath ? L"SOFTWARE\\Microsoft\\Office\\"
                      : L"SOFTWARE\\WOW6432Node\\Microsoft\\Office\\") +
         std::wstring(slot.officeApp) + L"\\Addins\\" + addin;
}

// WPS's list of allowed add-ins ("AddinsWL") of the slot's program.
std::wstring WpsAllowListKey(const Opening& o, const Slot& slot) {
  return (o.plainPath ? L"SOFTWARE\\Kingsoft\\Office\\"
                      : L"SOFTWARE\\WOW6432Node\\Kingsoft\\Office\\") +
         std::wstring(slot.wpsApp) + L"\\AddinsWL";
}

}  // namespace

win::Result RegisterAddins(const std::string& productName, const std::string& description,
                           const std::wstring& dir) {
  win::Result written = win::Result::Done();
  const std::wstring name = win::Utf8ToWide(productName);
  const std::wstring desc = win::Utf8ToWide(description);
  for (const Slot& slot : kSlots) {
    const std::wstring addin = std::wstring(L"VERezazi2025.") + slot.suffix;
    const std::wstring manifest = L"file:///" + dir + addin + L".vsto|vstolocal";
    for (const Opening& o : kOpenings) {
      LSTATUS created = ERROR_SUCCESS;
      win::RegKey key = win::CreateKey(RootOf(o), OfficeAddinKey(o, slot, addin), o.view, &created);
      if (!key) {
        written &= win::Result::Failed(static_cast<DWORD>(created));
        continue;
      }
      // Every value is written even after one fails: the others still help Office.
      for (const win::Result& value :
           {win::SetString(key.get(), L"FriendlyName", name),
            win::SetString(key.get(), L"Description", desc),
            win::SetDword(key.get(), L"LoadBehavior", 3),
            win::SetDword(key.get(), L"CommandLineSafe", 1), win::SetDword(key.get(), L"Bits", 64),
            win::SetString(key.get(), L"Manifest", manifest)}) {
        written &= value;
      }
    }
    for (const Opening& o : kOpenings) {
      LSTATUS created = ERROR_SUCCESS;
      win::RegKey key = win::CreateKey(RootOf(o), WpsAllowListKey(o, slot), o.view, &created);
      written &= key ? win::SetString(key.get(), addin.c_str(), L"")
                     : win::Result::Failed(static_cast<DWORD>(created));
    }
  }
  return written;
}

void UnregisterAddins(RemovalReport& report) {
  for (const Slot& slot : kSlots) {
    const std::wstring addin = std::wstring(L"VERezazi2025.") + slot.suffix;
    for (const Opening& o : kOpenings) {
      DeleteKeyAndEmptyParents(RootOf(o), OfficeAddinKey(o, slot, addin), o.view, report);
      DeleteValueAndEmptyKeys(RootOf(o), WpsAllowListKey(o, slot), addin, o.view, report);
    }
  }
}

}  // namespace sys
