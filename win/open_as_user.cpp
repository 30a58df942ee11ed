/*
 * Opens a file or URL without handing this process's elevated token to what it starts. IsElevated
 * reads the token's elevation. When the process is not elevated, OpenAsDesktopUser uses a plain
 * ShellExecuteW. Otherwise it asks DesktopShellDispatch for the desktop's IShellDispatch2, whose
 * ShellExecute runs in the shell's own process. The GUID constants feed only the COM lookups.
 */
#include <windows.h>

#include "win/open_as_user.h"

#include <exdisp.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlobj.h>

#include "win/handles.h"
#include "win/trace.h"

namespace win {
namespace {

// The shell's identifiers, spelled out: not every import library defines them.
constexpr GUID kClsidShellWindows = {
    0x9BA05972, 0xF6A8, 0x11CF, {0xA4, 0x42, 0x00, 0xA0, 0xC9, 0x0A, 0x8F, 0x39}};
constexpr GUID kIidShellWindows = {
    0x85CB6900, 0x4D95, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kSidTopLevelBrowser = {
    0x4C96BE40, 0x915C, 0x11CF, {0x99, 0xD3, 0x00, 0xAA, 0x00, 0x4A, 0xE8, 0x37}};
constexpr GUID kIidShellBrowser = {
    0x000214E2, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr GUID kIidServiceProvider = {
    0x6D5140C1, 0x7436, 0x11CE, {0x80, 0x34, 0x00, 0xAA, 0x00, 0x60, 0x09, 0xFA}};
constexpr GUID kIidShellFolderViewDual = {
    0xE7A1AF80, 0x4D96, 0x11CF, {0x96, 0x0C, 0x00, 0x80, 0xC7, 0xF4, 0xEE, 0x85}};
constexpr GUID kIidShellDispatch2 = {
    0xA4C6892C, 0x3BA9, 0x11D2, {0x9D, 0xEA, 0x00, 0xC0, 0x4F, 0xB1, 0x61, 0x62}};
constexpr GUID kIidDispatch = {
    0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The desktop's IShellDispatch2: its view's background object's Application.
bool DesktopShellDispatch(win::ComPtr<IShellDispatch2>& shell) {
  win::ComPtr<IShellWindows> windows;
  // CLSCTX_LOCAL_SERVER: the window list lives in the running shell's process, so every object
  // reached from it belongs to that process.
  if (FAILED(CoCreateInstance(kClsidShellWindows, nullptr, CLSCTX_LOCAL_SERVER, kIidShellWindows,
                              windows.put()))) {
    return false;
  }
  VARIANT location{};
  VARIANT root{};
  VariantInit(&location);
  VariantInit(&root);
  long window = 0;
  win::ComPtr<IDispatch> desktop;
  // FindWindowSW reports a window it cannot find as S_FALSE, not as a failure code, so only S_OK
  // with a non-null dispatch counts as found.
  if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                            reinterpret_cast<IDispatch**>(desktop.put())) != S_OK ||
      !desktop) {
    return false;
  }
  win::ComPtr<IServiceProvider> provider;
  win::ComPtr<IShellBrowser> browser;
  win::ComPtr<IShellView> view;
  win::ComPtr<IDispatch> background;
  win::ComPtr<IShellFolderViewDual> folderView;
  win::ComPtr<IDispatch> application;
  // Each step feeds the next: the desktop window, its top-level browser, the active view, the
  // view's background object, its folder view and that view's Application. && stops at the first
  // failure, and shell is filled only by the last step.
  return SUCCEEDED(desktop->QueryInterface(kIidServiceProvider, provider.put())) &&
         SUCCEEDED(provider->QueryService(kSidTopLevelBrowser, kIidShellBrowser, browser.put())) &&
         SUCCEEDED(browser->QueryActiveShellView(reinterpret_cast<IShellView**>(view.put()))) &&
         SUCCEEDED(view->GetItemObject(SVGIO_BACKGROUND, kIidDispatch, background.put())) &&
         SUCCEEDED(background->QueryInterface(kIidShellFolderViewDual, folderView.put())) &&
         SUCCEEDED(folderView->get_Application(reinterpret_cast<IDispatch**>(application.put()))) &&
         SUCCEEDED(application->QueryInterface(kIidShellDispatch2, shell.put()));
}

}  // namespace

bool IsElevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return true;  // assume the worst
  const win::KernelHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  // A token whose elevation cannot be read also counts as elevated, so OpenAsDesktopUser then
  // takes the desktop-shell path rather than a direct start.
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) {
    return true;
  }
  return elevation.TokenIsElevated != 0;
}

bool OpenAsDesktopUser(const std::wstring& target) {
  if (!IsElevated()) {
    // ShellExecuteW returns a code typed as HINSTANCE, and values above 32 mean success.
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr,
                                                   nullptr, SW_SHOWNORMAL)) > 32;
  }
  const win::ScopedCom com;  // the shell's objects live in explorer: any apartment will do
  win::ComPtr<IShellDispatch2> shell;
  // An elevated run with no desktop shell opens nothing rather than starting the target with its
  // own token.
  if (!DesktopShellDispatch(shell)) {
    win::TraceProblem(L"OpenAsDesktopUser: no desktop shell, so not opened (never elevated):",
                      target);
    return false;
  }
  // file and operation.bstrVal are owned here. VariantClear frees the latter and SysFreeString the
  // former once ShellExecute returns. none stays VT_EMPTY for both the arguments and the
  // directory.
  BSTR file = SysAllocString(target.c_str());
  VARIANT none{};
  VariantInit(&none);
  VARIANT operation{};
  VariantInit(&operation);
  operation.vt = VT_BSTR;
  operation.bstrVal = SysAllocString(L"open");
  VARIANT show{};
  VariantInit(&show);
  show.vt = VT_I4;
  show.lVal = SW_SHOWNORMAL;
  const HRESULT result = shell->ShellExecute(file, none, none, operation, show);
  VariantClear(&operation);
  SysFreeString(file);
  if (FAILED(result)) {
    win::TraceFailure(L"IShellDispatch2::ShellExecute", target, static_cast<DWORD>(result));
    return false;
  }
  return true;
}

}  // namespace win
