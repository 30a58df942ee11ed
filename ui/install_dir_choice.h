// The "更改目录" flow of the window: the folder browser (the checks of the chosen folder are
// engine::ApplyChosenInstallDir).
#pragma once
#include <windows.h>

#include <string>

namespace ui {

// Lets the user pick a folder; on success installDir becomes it + "\VERezazi2025\".
void ChooseInstallDir(HWND owner);

}  // namespace ui
