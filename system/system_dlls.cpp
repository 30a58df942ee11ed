#include "system/system_dlls.h"

#include <delayimp.h>

namespace win {
namespace {

// The delay-load helper would call LoadLibraryA with the bare name; load it from the system
// directory instead, whatever the process's search order is.
FARPROC WINAPI LoadDelayedFromSystem(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  return reinterpret_cast<FARPROC>(
      LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

void RestrictDllSearchToSystem() {
  using SetDirs = BOOL(WINAPI*)(DWORD);
  if (const auto setDirs = reinterpret_cast<SetDirs>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")))) {
    setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
}

HMODULE LoadSystemDll(const wchar_t* name) {
  return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace win

// Read by the delay-load helper of the C runtime for every delay-loaded DLL (declared extern "C"
// by delayimp.h; this definition replaces the runtime's empty default).
PfnDliHook __pfnDliNotifyHook2 = win::LoadDelayedFromSystem;
