// The one way the installer shows a message box: owned by the installer window, UTF-8 texts.
// Tests replace the box with a hook that records it and gives the answer.
#pragma once
#include <string>

namespace engine {

// MessageBoxW(mainWindow, text, caption, flags); returns the button pressed (IDOK, ...).
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags);

using MessageBoxHook = int (*)(const std::string& text, const std::string& caption, unsigned flags);
void SetMessageBoxHookForTesting(MessageBoxHook hook);

}  // namespace engine
