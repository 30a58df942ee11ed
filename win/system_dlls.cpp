#include "win/system_dlls.h"

#include <delayimp.h>

#include <string>

namespace win {
namespace {

// The delay-load helper would call LoadLibraryA with the bare name; load it from the system
// directory instead, whatever the process's search order is.
FARPROC WINAPI LoadDelayedFromSystem(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  wchar_t name[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH) == 0) return nullptr;
  return reinterpret_cast<FARPROC>(LoadSystemDll(name));
}

// System DLLs that other system DLLs load by bare name when they first need them (GDI+ its
// imaging codecs, WinINet and WinTrust their crypto, name lookup and TLS helpers, the window
// its theme).
// Wine resolves such loads in the ordinary search order, program folder first, whatever the
// process has set; a module already in the process is found by its name instead. Loaded from
// the system directory before anything asks for them, dependencies before their users.
constexpr const wchar_t* kLoadedByNameLater[] = {
    L"msimg32.dll",       L"uxtheme.dll",  L"propsys.dll",  L"dbghelp.dll",
    L"mpr.dll",           L"bcrypt.dll",   L"rsaenh.dll",   L"crypt32.dll",
    L"windowscodecs.dll", L"iphlpapi.dll", L"dnsapi.dll",   L"netapi32.dll",
    L"secur32.dll",       L"schannel.dll", L"kerberos.dll", L"msv1_0.dll"};

}  // namespace

void RestrictDllSearchToSystem() {
  using SetDirs = BOOL(WINAPI*)(DWORD);
  if (const auto setDirs = reinterpret_cast<SetDirs>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")))) {
    setDirs(LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  for (const wchar_t* name : kLoadedByNameLater) LoadSystemDll(name);
}

std::wstring SystemDirectory() {
  wchar_t directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(directory, length) : std::wstring();
}

HMODULE LoadSystemDll(const wchar_t* name) {
  const HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module != nullptr || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  // Windows 7 without update KB2533623 knows no search flags: name the file in the system
  // directory, and have its own dependencies looked for there first.
  const std::wstring directory = SystemDirectory();
  if (directory.empty()) return nullptr;
  const std::wstring path = directory + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace win

// Read by the delay-load helper of the C runtime for every delay-loaded DLL (declared extern "C"
// by delayimp.h; this definition replaces the runtime's empty default).
PfnDliHook __pfnDliNotifyHook2 = win::LoadDelayedFromSystem;
