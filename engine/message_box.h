// The one way the installer shows a message box: owned by the installer window, UTF-8 texts.
// Tests replace the box with a hook that records it and gives the answer.
#pragma once
#include <string>

namespace engine {

class EngineState;

// MessageBoxW(state.window, text, caption, flags), logged; with state.silent no box shows and a
// question counts as declined. Returns the button pressed (IDOK, ...).
int ShowMessageBox(const EngineState& state, const std::string& text, const std::string& caption,
                   unsigned flags);

using MessageBoxHook = int (*)(const std::string& text, const std::string& caption, unsigned flags);
void SetMessageBoxHookForTesting(MessageBoxHook hook);

}  // namespace engine
