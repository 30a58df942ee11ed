#include <windows.h>

#include "system/uninstall_entry.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <optional>

#include "core/texts.h"
#include "system/registry_removal.h"
#include "system/user_account.h"
#include "win/handles.h"
#include "win/open_as_user.h"
#include "win/registry.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace sys {
win::Result WriteUninstallEntry(const std::string& version, const std::string& productName,
                                const std::wstring& dir, const std::wstring& uninstaller) {
  LSTATUS created = ERROR_SUCCESS;
  win::RegKey key = win::CreateKey(UserRegistry(), core::text::kUninstallKey, 0, &created);
  if (!key) return win::Result::Failed(static_cast<DWORD>(created));
  win::Result written = win::Result::Done();
  const std::wstring command =
      L"\"" + (uninstaller.empty() ? dir + L"Uninstall.exe" : uninstaller) + L"\"";
  SYSTEMTIME today{};
  GetLocalTime(&today);
  wchar_t installDate[16] = {};
  swprintf(installDate, 16, L"%04u%02u%02u", today.wYear, today.wMonth, today.wDay);
  // Every value is written even after one fails: the others still describe the installation.
  for (const win::Result& value :
       {win::SetString(key.get(), L"DisplayName", win::Utf8ToWide(productName)),
        win::SetString(key.get(), L"DisplayIcon", dir + L"logo.ico"),
        win::SetString(key.get(), L"Publisher", core::text::kPublisher),
        // Quoted: Programs and Features splits an unquoted command at its first space
        // ("C:\Program.exe" first for "C:\Program Files\...").
        win::SetString(key.get(), L"UninstallString", command),
        // What deployment tools and scripts run to remove it without a box.
        win::SetString(key.get(), L"QuietUninstallString", command + L" /S"),
        win::SetString(key.get(), L"InstallDate", installDate),
        // Neither "Change" nor "Repair": a new run of the installer is both.
        win::SetDword(key.get(), L"NoModify", 1), win::SetDword(key.get(), L"NoRepair", 1),
        win::SetString(key.get(), L"InstallLocation", dir),
        win::SetString(key.get(), L"DisplayVersion", win::Utf8ToWide(version)),
        win::SetDword(key.get(), L"EstimatedSize", core::text::kEstimatedSizeKb),
        win::SetString(key.get(), L"URLInfoAbout", win::Utf8ToWide(TESSARO_WEBSITE_URL))}) {
    written &= value;
  }
  return written;
}

void RemoveUninstallEntry(RemovalReport& report) {
  DeleteKeyAndEmptyParents(UserRegistry(), core::text::kUninstallKey, 0, report);
}

std::optional<InstalledCopy> ReadUninstallRecord() {
  const win::RegKey key = win::OpenKey(UserRegistry(), core::text::kUninstallKey, KEY_READ);
  if (!key) return std::nullopt;
  InstalledCopy copy;
  if (auto text = win::ReadText(key.get(), L"DisplayVersion", 64)) {
    copy.version = win::WideToUtf8(*text);
  }
  if (auto text = win::ReadText(key.get(), L"InstallLocation", 260)) {
    copy.location = win::WideToUtf8(*text);
  }
  return copy;
}

bool IsLegacyLocation(const std::wstring& location) {
  const bool driveAbsolute = location.size() >= 3 && location[1] == L':' && location[2] == L'\\' &&
                             ((location[0] >= L'A' && location[0] <= L'Z') ||
                              (location[0] >= L'a' && location[0] <= L'z'));
  return driveAbsolute && location.back() == L'\\' && PathIsDirectoryW(location.c_str());
}

void RemoveLegacyVersion() {
  const win::RegKey key = win::OpenKey(UserRegistry(), core::text::kLegacyUninstallKey, KEY_READ);
  if (!key) return;
  const std::optional<std::wstring> location = win::ReadText(key.get(), L"InstallLocation", 260);
  if (!location || !IsLegacyLocation(*location)) return;
  const std::wstring batch = *location + L"_uninstall.bat";
  const DWORD attributes = GetFileAttributesW(batch.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  // As the user, through the desktop shell: run elevated, the user's batch file would do as
  // administrator whatever its lines say.
  if (!win::OpenAsDesktopUser(batch))
    win::TraceFailure(L"OpenAsDesktopUser", batch, GetLastError());
}

}  // namespace sys
