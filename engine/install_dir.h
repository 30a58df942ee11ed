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

// The checks of a chosen folder ("/D=" or the chooser), made one plain full path first: a path
// with a space ("错误" box); a relative or network path, a missing drive, a file, another folder
// while a copy is installed elsewhere, a folder the install check refuses ("目录不可用" box,
// each naming its reason). Otherwise path + "\VERezazi2025\" becomes installDir. True when it
// was stored.
bool ApplyChosenInstallDir(EngineState& state, const std::wstring& path);

}  // namespace engine
