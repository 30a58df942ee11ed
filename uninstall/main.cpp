// Uninstall.exe: removes what the installer put on the machine, and nothing else.
//   Uninstall.exe        asks first, shows its progress and what happened
//   Uninstall.exe /S     silent, for scripts: no window and no box
// Exit code: 0 removed (or nothing installed), 1 something could not be removed, 2 cancelled.
#include <windows.h>

#include <memory>
#include <string>

#include "core/texts.h"
#include "system/office_processes.h"
#include "uninstall/product_removal.h"
#include "uninstall/progress_window.h"
#include "uninstall/self_removal.h"
#include "uninstall/uninstall_texts.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/process.h"
#include "win/system_dlls.h"
#include "win/text_encoding.h"

namespace {

// The switch of this run: "/S", or the helper's hand-over switch; what else is there is ignored.
bool HasSwitch(const wchar_t* wanted, std::wstring* whole = nullptr) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  bool found = false;
  const std::size_t length = lstrlenW(wanted);
  for (int i = 1; arguments != nullptr && i < count && !found; ++i) {
    const std::wstring argument = arguments[i];
    found = whole == nullptr ? lstrcmpiW(argument.c_str(), wanted) == 0
                             : argument.compare(0, length, wanted) == 0;
    if (found && whole != nullptr) *whole = argument;
  }
  LocalFree(arguments);
  return found;
}

std::wstring FolderOf(const std::wstring& path) {
  return path.substr(0, path.rfind(L'\\') + 1);  // with its "\"
}

int Box(HWND owner, const std::wstring& text, UINT type) {
  return MessageBoxW(owner, text.c_str(), uninstall::text::kCaption, type);
}

// The same question and termination as the installer's; false when the user cancels.
bool CloseOfficeIfAllowed() {
  if (!sys::IsOfficeRunning()) return true;
  if (MessageBoxW(nullptr, win::Utf8ToWide(core::text::kOfficeRunning).c_str(),
                  win::Utf8ToWide(core::text::kImportantCaption).c_str(),
                  MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
    return false;
  }
  static_cast<void>(sys::CloseOfficeProcesses());  // a file still held is reported as kept
  return true;
}

// One item per line; a long list is cut so that the box still fits on the screen.
std::wstring Lines(const std::vector<std::wstring>& items) {
  constexpr std::size_t kShown = 15;
  std::wstring text;
  for (std::size_t i = 0; i < items.size() && i < kShown; ++i) text += L"\n" + items[i];
  if (items.size() > kShown) {
    text += L"\n" + std::wstring(uninstall::text::kAndMorePrefix) +
            std::to_wstring(items.size() - kShown) + uninstall::text::kAndMoreSuffix;
  }
  return text;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  win::RestrictDllSearchToSystem();
  win::EnableRedirectionGuard();  // older Windows and Wine go on without it
  namespace text = uninstall::text;
  const std::wstring self = win::OwnPath();
  std::wstring handOver;
  if (HasSwitch(uninstall::kHandOverSwitch, &handOver)) {
    return uninstall::FinishHandOver(handOver, self);
  }
  const bool silent = HasSwitch(L"/S");
  const uninstall::Installation installation = uninstall::FindInstallation(FolderOf(self));
  if (installation.dir.empty() && !installation.recorded && !installation.protectedRecord) {
    if (!silent) Box(nullptr, text::kNotInstalled, MB_OK | MB_ICONINFORMATION);
    return 0;  // nothing of the product here: nothing changes
  }
  if (!silent) {
    if (Box(nullptr, text::kConfirm, MB_YESNO | MB_ICONQUESTION) != IDYES) return 2;
    if (!CloseOfficeIfAllowed()) return 2;
  }

  // The install directory goes; the running exe in it goes after this process has ended.
  const bool inside =
      !installation.dir.empty() && lstrcmpiW(FolderOf(self).c_str(), installation.dir.c_str()) == 0;

  // Screen readers' calls reach the progress window through COM on this thread.
  const win::ScopedCom com;
  std::unique_ptr<uninstall::ProgressWindow> window;
  if (!silent) window = std::make_unique<uninstall::ProgressWindow>(instance);
  const uninstall::Outcome outcome = uninstall::RemoveProduct(
      installation, inside ? self : std::wstring(), [&](const wchar_t* step) {
        if (window) window->SetText(step);
      });

  if (window) window->Finish();
  if (!silent) {
    const HWND owner = window ? window->handle() : nullptr;
    if (outcome.failures.empty()) {
      std::wstring message = text::kDone;
      if (!outcome.keptFiles.empty())
        message += text::kKeptFiles + Lines(outcome.keptFiles).substr(1);
      Box(owner, message, MB_OK | MB_ICONINFORMATION);
    } else {
      Box(owner, text::kNotRemoved + Lines(outcome.failures).substr(1) + text::kNotRemovedHint,
          MB_OK | MB_ICONWARNING);
    }
    window.reset();
  }

  // With something left, the uninstaller stays where it is, to finish the job later.
  if (outcome.failures.empty()) {
    // Handed over, the protected copy removes itself once it has removed this file.
    const bool handedOver = inside && uninstall::HandOverAfterExit(self, installation.dir);
    if (outcome.recordRemoved && !handedOver) uninstall::RemoveProtectedUninstaller(self);
  }
  return outcome.failures.empty() ? 0 : 1;
}
