// The "更改目录" flow of the window: the folder browser, the checks of the chosen folder and
// their message boxes.
#pragma once
#include <windows.h>

#include <string>

namespace ui {

// Lets the user pick a folder; on success installDir becomes it + "\VERezazi2025\".
void ChooseInstallDir(HWND owner);

// The checks after the folder browser: refuses a path with a space, judges path +
// "\VERezazi2025" and either stores it as installDir or shows the "目录不可用" box.
void ApplyChosenInstallDir(const std::wstring& path);

}  // namespace ui
