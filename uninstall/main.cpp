// Uninstall.exe: removes what the installer put on the machine, and nothing else.
//   Uninstall.exe        asks first, shows its progress and what happened
//   Uninstall.exe /S     silent, for scripts: no window and no box (also /SILENT, /VERYSILENT,
//                        /quiet, /q, -S, as the installer takes them); /CLOSEAPPS closes Office
//                        and WPS then; /LOG=<file> writes the run's log; /? lists the codes
// Exit codes: uninstall::text::kUsage.
#include <windows.h>

#include <memory>
#include <string>

#include "core/switches.h"
#include "core/texts.h"
#include "system/office_processes.h"
#include "system/user_account.h"
#include "uninstall/product_removal.h"
#include "uninstall/progress_window.h"
#include "uninstall/self_removal.h"
#include "uninstall/uninstall_texts.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/process.h"
#include "win/run_log.h"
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

// Every box goes to the log too; a silent run shows none (nobody is there to answer).
int Box(HWND owner, const std::wstring& text, UINT type, bool silent = false,
        const wchar_t* caption = uninstall::text::kCaption) {
  win::LogLine(core::text::kLogBox, win::WideToUtf8(caption) + "：" + win::WideToUtf8(text));
  if (silent) return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  return MessageBoxW(owner, text.c_str(), caption, type);
}

// The same question and termination as the installer's: asked, or with /CLOSEAPPS answered
// "是" in a silent run. False when Office stays (cancelled, or silent without /CLOSEAPPS).
bool CloseOfficeIfAllowed(bool silent, bool closeApps) {
  if (!sys::IsOfficeRunning()) return true;
  sys::LogOfficeProcesses();
  const int answer =
      Box(nullptr, win::Utf8ToWide(core::text::kOfficeRunning), MB_OKCANCEL | MB_ICONQUESTION,
          silent, win::Utf8ToWide(core::text::kImportantCaption).c_str());
  if (silent ? !closeApps : answer != IDOK) return false;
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

int Uninstall(HINSTANCE instance, const std::wstring& self, const core::Switches& switches,
              bool silent, bool desktop, win::LogRefusal logRefusal) {
  namespace text = uninstall::text;
  if (logRefusal != win::LogRefusal::None) {
    Box(nullptr, text::kLogRefused + *switches.log, MB_OK | MB_ICONERROR, silent);
    return uninstall::kExitBadCommandLine;
  }
  if (!switches.unknown.empty() || switches.dir) {
    Box(nullptr,
        text::kUnknownSwitch + (switches.dir ? std::wstring(L"/D=") : switches.unknown) + L"\n\n" +
            text::kUsage,
        MB_OK | MB_ICONERROR, silent);
    return uninstall::kExitBadCommandLine;
  }
  if (switches.help) {
    Box(nullptr, text::kUsage, MB_OK | MB_ICONINFORMATION, !desktop);
    return uninstall::kExitRemoved;
  }
  const uninstall::Installation installation = uninstall::FindInstallation(FolderOf(self));
  if (installation.dir.empty() && !installation.recorded && !installation.protectedRecord) {
    Box(nullptr, text::kNotInstalled, MB_OK | MB_ICONINFORMATION, silent);
    return uninstall::kExitRemoved;  // nothing of the product here: nothing changes
  }
  if (!silent && Box(nullptr, text::kConfirm, MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return uninstall::kExitCancelled;
  }
  if (!CloseOfficeIfAllowed(silent, switches.closeApps)) {
    return silent ? uninstall::kExitOfficeRunning : uninstall::kExitCancelled;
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
        win::LogLine(core::text::kLogStatus, win::WideToUtf8(step));
        if (window) window->SetText(step);
      });

  if (window) window->Finish();
  {
    const HWND owner = window ? window->handle() : nullptr;
    if (outcome.failures.empty()) {
      std::wstring message = text::kDone;
      if (!outcome.keptFiles.empty())
        message += text::kKeptFiles + Lines(outcome.keptFiles).substr(1);
      Box(owner, message, MB_OK | MB_ICONINFORMATION, silent);
    } else {
      Box(owner, text::kNotRemoved + Lines(outcome.failures).substr(1) + text::kNotRemovedHint,
          MB_OK | MB_ICONWARNING, silent);
    }
    window.reset();
  }

  // With something left, the uninstaller stays where it is, to finish the job later.
  if (outcome.failures.empty()) {
    // Handed over, the protected copy removes itself once it has removed this file.
    const bool handedOver = inside && uninstall::HandOverAfterExit(self, installation.dir);
    if (outcome.recordRemoved && !handedOver) uninstall::RemoveProtectedUninstaller(self);
  }
  return outcome.failures.empty() ? uninstall::kExitRemoved : uninstall::kExitNotAllRemoved;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  win::RestrictDllSearchToSystem();
  win::EnableRedirectionGuard();  // older Windows and Wine go on without it
  const std::wstring self = win::OwnPath();
  std::wstring handOver;
  if (HasSwitch(uninstall::kHandOverSwitch, &handOver)) {
    return uninstall::FinishHandOver(handOver, self);
  }
  const core::Switches switches = core::ParseSwitches(GetCommandLineW(), self);
  std::wstring logPath;
  const win::LogRefusal logRefusal =
      switches.log ? win::OpenRunLog(*switches.log, &logPath) : win::LogRefusal::None;
  // Where no desktop can be seen (a deployment tool's service session) nobody could answer.
  const bool desktop = win::InteractiveDesktop();
  const bool silent = switches.silent || !desktop;
  // Run as SYSTEM, the product of the user signed in at the console, as the installer does.
  const sys::InstallFor forUser = sys::ChooseUserAccount();
  win::LogLine(core::text::kLogStart, win::WideToUtf8(GetCommandLineW()));
  win::LogLine(core::text::kLogContext, "account=" + win::WideToUtf8(win::ProcessAccountName()) +
                                            " for=" + win::WideToUtf8(sys::UserAccountName()) +
                                            " " + win::WideToUtf8(sys::UserRegistryName()) +
                                            " mode=" + (silent ? "silent" : "window") +
                                            " log=" + win::WideToUtf8(logPath));
  const int code = forUser == sys::InstallFor::NobodySignedIn
                       ? uninstall::kExitNoUser
                       : Uninstall(instance, self, switches, silent, desktop, logRefusal);
  win::LogLine(core::text::kLogExitCode, std::to_string(code));
  return code;
}
