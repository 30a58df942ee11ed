// Where the install goes: the recorded location of an earlier install, else the default under
// the user's application data; or a folder the user chose ("更改目录", or "/D=" of an
// unattended run), checked the same way.
#pragma once
#include <string>

namespace engine {

class EngineState;

// Sets the model's installDir (and installedVersion) from the uninstall record, else to
// "%APPDATA%\Veldan\VERezazi2025\". True when an installed copy is recorded.
bool LoadInstallDir(EngineState& state);

// The checks of a chosen folder: refuses a path with a space ("错误" box), judges path +
// "\VERezazi2025" and either stores it as installDir or shows the "目录不可用" box. True when
// it was stored.
bool ApplyChosenInstallDir(EngineState& state, const std::wstring& path);

}  // namespace engine
