/*
 * Looks up three dwmapi.dll exports by name through one module handle loaded on first use. Each
 * wrapper calls its export only when it is found and ignores the HRESULT, so a missing DLL or
 * export leaves the window unchanged and CompositionEnabled reports false.
 */
#include "ui/dwm.h"

#include <dwmapi.h>

#include "win/system_dlls.h"

namespace ui::dwm {
namespace {

// Loaded once and kept for the process, like every system DLL the installer loads.
HMODULE Dwmapi() {
  // Function-local static: loaded on the first lookup only, and a null handle is kept too, so a
  // failed load is not tried again.
  static const HMODULE dwmapi = win::LoadSystemDll(L"dwmapi.dll");
  return dwmapi;
}

template <typename Function>
Function Lookup(const char* name) {
  const HMODULE dwmapi = Dwmapi();
  if (dwmapi == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(dwmapi, name)));
}

}  // namespace

bool CompositionEnabled() {
  using IsComposition = HRESULT(WINAPI*)(BOOL*);
  BOOL enabled = FALSE;
  if (const auto isComposition = Lookup<IsComposition>("DwmIsCompositionEnabled")) {
    isComposition(&enabled);
  }
  return enabled != FALSE;
}

void ExtendFrame(HWND window, int margin) {
  using Extend = HRESULT(WINAPI*)(HWND, const MARGINS*);
  if (const auto extend = Lookup<Extend>("DwmExtendFrameIntoClientArea")) {
    const MARGINS margins{margin, margin, margin, margin};
    extend(window, &margins);
  }
}

void PreferRoundCorners(HWND window) {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  if (const auto setAttribute = Lookup<SetAttribute>("DwmSetWindowAttribute")) {
    const DWORD round = 2;                           // DWMWCP_ROUND
    setAttribute(window, 33, &round, sizeof round);  // DWMWA_WINDOW_CORNER_PREFERENCE
  }
}

}  // namespace ui::dwm
