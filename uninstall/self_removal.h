// A running program cannot delete its own file: the uninstaller moves itself out of the install
// directory before removing it, and has the moved copy deleted once it has exited.
#pragma once
#include <string>
#include <vector>

namespace uninstall {

// Moves the running exe (self) into a new folder under the user's temporary folder (a rename,
// which Windows allows for a running program on the same volume). Returns the new path, or
// self when it could not be moved.
std::wstring MoveOutOfTheWay(const std::wstring& self);

// Starts a hidden command processor from the system directory that waits two seconds (this
// process is gone by then), deletes file and then removes each folder that is left empty, in
// order. Returns false when it could not be started.
bool DeleteAfterExit(const std::wstring& file, const std::vector<std::wstring>& folders);

}  // namespace uninstall
