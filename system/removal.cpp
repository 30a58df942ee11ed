/*
 * Adds one failure line to a report, using the system's text for the error when one exists.
 */
#include "system/removal.h"

#include "win/trace.h"

namespace sys {

void RemovalReport::Failed(const std::wstring& what, DWORD error) {
  const std::wstring message = win::SystemMessage(error);
  failures.push_back(what + L"：" +
                     (message.empty() ? L"错误 " + std::to_wstring(error) : message));
}

}  // namespace sys
