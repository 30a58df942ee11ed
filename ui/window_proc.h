// The installer window's procedure: mouse, commands and the install command.
#pragma once
#include <windows.h>

namespace ui {

// The install command's change of the controls once the run may start: the install and
// change-directory buttons disabled, the agreement hidden, the advanced panel closed; painted
// before it returns.
void ShowInstallBegun(HWND window);

LRESULT CALLBACK InstallerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace ui
