// The engine's screen operations, carried out on the window thread: a worker's call is sent to
// the window as kScreenMessage and returns once the window has changed its elements and painted
// the change. Only the window thread ever touches an element.
#pragma once
#include <windows.h>

#include "engine/screen.h"

namespace ui {

inline constexpr UINT kScreenMessage = WM_APP + 1;

// The window's screen (one for the process): it acts on engine::mainWindow.
engine::Screen& WindowScreen();

// The window procedure's part: carries out the operation that a kScreenMessage names.
LRESULT HandleScreenMessage(HWND window, WPARAM operation, LPARAM argument);

// The status line with a margin for the text's anti-aliased edge, inside the border: all that
// a new status text changes.
RECT StatusLineArea(float scale);

// Elements made again or shown again: the next progress value goes to the window even when it
// equals the last one.
void ForgetShownProgress();

// Paints the area of the window now (null: all of it); window thread only.
void PaintNow(HWND window, const RECT* area = nullptr);

}  // namespace ui
