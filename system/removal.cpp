#include "system/removal.h"

#include "system/handles.h"

namespace sys {
namespace {

std::wstring KeyName(HKEY root, const std::wstring& path) {
  return (root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + path;
}

bool IsMissing(LSTATUS status) {
  return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

// Removes root\path and then its parents while they are empty, stopping below "SOFTWARE".
void DeleteEmptyKeys(HKEY root, std::wstring path, REGSAM view) {
  while (path.find(L'\\') != std::wstring::npos) {
    {
      win::RegKey key;
      if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, key.put()) != ERROR_SUCCESS) {
        key.release();
      } else {
        DWORD subkeys = 0;
        DWORD values = 0;
        if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                             &values, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            subkeys != 0 || values != 0) {
          return;
        }
      }
    }
    const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
    if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) return;
    path.resize(path.rfind(L'\\'));
  }
}

}  // namespace

void RemovalReport::Failed(const std::wstring& what, DWORD error) {
  const std::wstring message = SystemMessage(error);
  failures.push_back(what + L"：" +
                     (message.empty() ? L"错误 " + std::to_wstring(error) : message));
}

std::wstring SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // WinINet's codes (12000 to 12175) are described by WinINet itself, when it is loaded.
  const HMODULE wininet =
      error >= 12000 && error <= 12175 ? GetModuleHandleW(L"wininet.dll") : nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
          (wininet != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM),
      wininet, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message;
}

void DeleteKeyAndEmptyParents(HKEY root, const std::wstring& path, REGSAM view,
                              RemovalReport& report) {
  {
    win::RegKey key;
    const LSTATUS opened =
        RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | KEY_WRITE | DELETE | view, key.put());
    if (opened != ERROR_SUCCESS) {
      key.release();
      if (!IsMissing(opened)) report.Failed(KeyName(root, path), static_cast<DWORD>(opened));
      return;
    }
    // Whatever someone added below the key goes with it: the whole key is the product's.
    const LSTATUS emptied = RegDeleteTreeW(key.get(), nullptr);
    if (emptied != ERROR_SUCCESS && !IsMissing(emptied)) {
      report.Failed(KeyName(root, path), static_cast<DWORD>(emptied));
      return;
    }
  }
  const LSTATUS deleted = RegDeleteKeyExW(root, path.c_str(), view, 0);
  if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) {
    report.Failed(KeyName(root, path), static_cast<DWORD>(deleted));
    return;
  }
  DeleteEmptyKeys(root, path.substr(0, path.rfind(L'\\')), view);
}

void DeleteValueAndEmptyKeys(HKEY root, const std::wstring& path, const std::wstring& value,
                             REGSAM view, RemovalReport& report) {
  {
    win::RegKey key;
    const LSTATUS opened = RegOpenKeyExW(root, path.c_str(), 0, KEY_SET_VALUE | view, key.put());
    if (opened != ERROR_SUCCESS) {
      key.release();
      if (!IsMissing(opened)) report.Failed(KeyName(root, path), static_cast<DWORD>(opened));
      return;
    }
    const LSTATUS deleted = RegDeleteValueW(key.get(), value.c_str());
    if (deleted != ERROR_SUCCESS && !IsMissing(deleted)) {
      report.Failed(KeyName(root, path) + L"\\" + value, static_cast<DWORD>(deleted));
      return;
    }
  }
  DeleteEmptyKeys(root, path, view);
}

}  // namespace sys
