#include <windows.h>

#include "ui/window.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Elevated and usually started from a Downloads folder, where anyone can drop a DLL: load
  // DLLs from the system directory only, before anything else loads one.
  using SetDirs = BOOL(WINAPI*)(DWORD);
  if (const auto setDirs = reinterpret_cast<SetDirs>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")))) {
    setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  return ui::RunInstaller(instance, showCommand);
}
