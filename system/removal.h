// What an uninstall could not remove, and why.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace sys {

// Each entry names what stayed and why, in the system's language ("<what>：<reason>").
struct RemovalReport {
  std::vector<std::wstring> failures;
  void Failed(const std::wstring& what, DWORD error);
};

}  // namespace sys
