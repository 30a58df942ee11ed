#include <windows.h>

#include "win/trace.h"

namespace win {

std::wstring SystemMessage(unsigned long error) {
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

void TraceFailure(const wchar_t* operation, const std::wstring& subject, unsigned long error,
                  bool systemError) {
  const DWORD kept = GetLastError();
  std::wstring line = std::wstring(L"Tessaro: ") + operation + L" " + subject + L": error " +
                      std::to_wstring(error);
  const std::wstring message = systemError ? SystemMessage(error) : std::wstring();
  if (!message.empty()) line += L" (" + message + L")";
  line += L"\n";
  OutputDebugStringW(line.c_str());
  SetLastError(kept);
}

void TraceProblem(const wchar_t* problem, const std::wstring& subject) {
  const DWORD kept = GetLastError();
  const std::wstring line = std::wstring(L"Tessaro: ") + problem + L" " + subject + L"\n";
  OutputDebugStringW(line.c_str());
  SetLastError(kept);
}

}  // namespace win
