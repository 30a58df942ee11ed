#include <windows.h>

#include "ui/window.h"
#include "win/held_folder.h"
#include "win/system_dlls.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
  // Elevated and usually started from a Downloads folder, where anyone can drop a DLL: every
  // later load comes from the system directory (the import table names only KnownDLLs).
  win::RestrictDllSearchToSystem();
  win::EnableRedirectionGuard();  // older Windows and Wine go on without it
  const int code = ui::RunInstaller(instance, showCommand);
  // An install worker may still be running: end the process here, so the C runtime's exit
  // never destroys globals that the worker still uses.
  ExitProcess(static_cast<UINT>(code));
}
