#include <windows.h>

#include "system/uninstall_entry.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>

#include "system/handles.h"
#include "system/registry.h"
#include "system/system_texts.h"
#include "system/text_encoding.h"
#include "system/trace.h"

namespace sys {
namespace {

// Reads a text value into a zeroed buffer of units UTF-16 units; only what lies within the
// buffer counts, so a value stored without its NUL cannot run past it.
bool QueryText(HKEY key, const wchar_t* name, std::size_t units, std::wstring& out) {
  std::wstring buffer(units, L'\0');
  DWORD size = static_cast<DWORD>(units * sizeof(wchar_t));
  if (RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS) {
    return false;
  }
  out.assign(buffer.c_str(), wcsnlen(buffer.c_str(), units));
  return true;
}

}  // namespace

void WriteUninstallEntry(const std::string& version, const std::string& productName,
                         const std::wstring& dir) {
  win::RegKey key = CreateKey(HKEY_CURRENT_USER, text::kUninstallKey);
  if (!key) return;
  SetString(key.get(), L"DisplayName", win::Utf8ToWide(productName));
  SetString(key.get(), L"DisplayIcon", dir + L"logo.ico");
  SetString(key.get(), L"Publisher", text::kPublisher);
  SetString(key.get(), L"UninstallString", dir + L"Uninstall.exe");
  SetString(key.get(), L"InstallLocation", dir);
  SetString(key.get(), L"DisplayVersion", win::Utf8ToWide(version));
  SetDword(key.get(), L"EstimatedSize", text::kEstimatedSizeKb);
  SetString(key.get(), L"URLInfoAbout", win::Utf8ToWide(TESSARO_WEBSITE_URL));
}

void RemoveUninstallEntry(RemovalReport& report) {
  DeleteKeyAndEmptyParents(HKEY_CURRENT_USER, text::kUninstallKey, 0, report);
}

bool ReadInstalledCopy(std::string& version, std::string& location) {
  win::RegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, text::kUninstallKey, 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    key.release();
    return false;
  }
  std::wstring text;
  if (QueryText(key.get(), L"DisplayVersion", 64, text)) version = win::WideToUtf8(text);
  if (QueryText(key.get(), L"InstallLocation", 260, text)) location = win::WideToUtf8(text);
  return !version.empty();
}

bool IsLegacyLocation(const std::wstring& location) {
  const bool driveAbsolute = location.size() >= 3 && location[1] == L':' && location[2] == L'\\' &&
                             ((location[0] >= L'A' && location[0] <= L'Z') ||
                              (location[0] >= L'a' && location[0] <= L'z'));
  return driveAbsolute && location.back() == L'\\' && PathIsDirectoryW(location.c_str());
}

void RemoveLegacyVersion() {
  win::RegKey key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, text::kLegacyUninstallKey, 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS) {
    key.release();
    return;
  }
  std::wstring location;
  if (!QueryText(key.get(), L"InstallLocation", 260, location)) return;
  if (!IsLegacyLocation(location)) return;
  const std::wstring batch = location + L"_uninstall.bat";
  const DWORD attributes = GetFileAttributesW(batch.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
  // By full path: a bare "explorer.exe" is looked for in the current directory first, which is
  // usually the Downloads folder the installer was started from.
  wchar_t windows[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const std::wstring explorer = std::wstring(windows) + L"\\explorer.exe";
  const INT_PTR started = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", explorer.c_str(), batch.c_str(), nullptr, SW_HIDE));
  if (started <= 32) win::TraceFailure(L"ShellExecuteW", batch, static_cast<DWORD>(started));
}

}  // namespace sys
