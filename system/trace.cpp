/*
 * Writes one failure line to the debugger output, adding the system's text for the code when the
 * error is a system one and that text is found.
 */
#include <windows.h>

#include "system/trace.h"

#include "system/removal.h"

namespace win {

void TraceFailure(const wchar_t* operation, const std::wstring& subject, unsigned long error,
                  bool systemError) {
  // Saved and put back at the end, so callers that read GetLastError after tracing still see their
  // own code.
  const DWORD kept = GetLastError();
  std::wstring line = std::wstring(L"Tessaro: ") + operation + L" " + subject + L": error " +
                      std::to_wstring(error);
  const std::wstring message = systemError ? sys::SystemMessage(error) : std::wstring();
  if (!message.empty()) line += L" (" + message + L")";
  line += L"\n";
  OutputDebugStringW(line.c_str());
  SetLastError(kept);
}

}  // namespace win
