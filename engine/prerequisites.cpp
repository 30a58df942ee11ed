// The runtimes the add-in needs: .NET Framework 4.8, WebView2 and the VSTO runtime. A missing
// one is installed elevated from the install directory (VSTO: downloaded when absent).
#include <windows.h>

#include "engine/prerequisites.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

#include "core/texts.h"
#include "engine/engine_state.h"
#include "net/http.h"
#include "net/program_trust.h"
#include "system/elevated_copy.h"
#include "system/user_account.h"
#include "win/handles.h"
#include "win/held_folder.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/run_log.h"
#include "win/text_encoding.h"
#include "win/trace.h"

namespace engine {
namespace {

constexpr DWORD kDotNet48Release = 528040;
constexpr DWORD kVstoDwordMinimum = 10000000;
constexpr wchar_t kWebView2Client[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool IsDotNet48Installed() {
  const win::RegKey key = win::OpenKey(
      HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full", KEY_READ);
  if (!key) return false;
  const std::optional<DWORD> release = win::ReadNumber(key.get(), L"Release");
  return release && *release >= kDotNet48Release;
}

bool IsWebView2Installed() {
  const std::wstring wow = std::wstring(L"SOFTWARE\\WOW6432Node\\") + kWebView2Client;
  const std::wstring plain = std::wstring(L"SOFTWARE\\") + kWebView2Client;
  const std::pair<HKEY, const std::wstring*> locations[] = {{HKEY_LOCAL_MACHINE, &wow},
                                                            {HKEY_LOCAL_MACHINE, &plain},
                                                            {sys::UserRegistry(), &wow},
                                                            {sys::UserRegistry(), &plain}};
  for (const auto& [root, path] : locations) {
    const win::RegKey key = win::OpenKey(root, *path, KEY_READ);
    if (!key) continue;
    const std::optional<std::wstring> pv = win::ReadText(key.get(), L"pv", 64);
    if (pv && !pv->empty()) return true;
  }
  return false;
}

// A runtime installer's outcome: not started and unaccepted exit codes give their status
// texts. Returns true when the step may have failed.
bool JudgeOutcome(EngineState& state, const char* runtime, const InstallerOutcome& outcome,
                  bool accept3010, const char* notStarted, const char* mayHaveFailed) {
  if (!outcome.started) {
    state.SetStatusText(notStarted);
    return true;
  }
  if (accept3010 && outcome.exitCode == 3010) {
    state.restartRequested.store(true);  // installed; the machine needs a restart to use it
    win::LogLine(core::text::kLogRestart, std::string(runtime) + " asks for a restart (3010)");
    return false;
  }
  if (outcome.exitCode == 0) return false;
  state.SetStatusText(mayHaveFailed);
  return true;
}

// A runtime whose installer comes with the release's files, into the install directory.
struct ListedRuntime {
  bool (*isInstalled)();
  const char* file;  // its name in the install directory and in the file list
  const wchar_t* parameters;
  // Unattended: no window at all (a final error dialog would wait for nobody).
  const wchar_t* quietParameters;
  bool accept3010;  // "installed, restart needed" counts as done
  const char* installing;
  const char* missing;  // the file is not there
  const char* notStarted;
  const char* mayHaveFailed;
};

constexpr ListedRuntime kListedRuntimes[] = {
    {IsDotNet48Installed, "ndp48-web.exe", L"/showfinalerror /passive /norestart", L"/q /norestart",
     true, core::text::kDotNetInstalling, core::text::kDotNetMissing, core::text::kDotNetNotStarted,
     core::text::kDotNetMayHaveFailed},
    {IsWebView2Installed, "MicrosoftEdgeWebview2Setup.exe", L"/silent /install",
     L"/silent /install", false, core::text::kWebView2Installing, core::text::kWebView2Missing,
     core::text::kWebView2NotStarted, core::text::kWebView2MayHaveFailed},
};

bool EnsureListedRuntime(EngineState& state, const ListedRuntime& runtime, const std::wstring& dir,
                         const std::vector<core::FileEntry>& files) {
  if (runtime.isInstalled()) return false;
  state.SetStatusText(runtime.installing);
  const std::wstring installer = dir + win::Utf8ToWide(runtime.file);
  if (!PathFileExistsW(installer.c_str())) {
    state.SetStatusText(runtime.missing);
    return true;
  }
  return JudgeOutcome(
      state, runtime.file,
      RunInstallerElevated(installer,
                           state.silent.load() ? runtime.quietParameters : runtime.parameters,
                           core::ManifestHashFor(files, runtime.file)),
      runtime.accept3010, runtime.notStarted, runtime.mayHaveFailed);
}

bool EnsureVsto(EngineState& state, const std::wstring& dir, const std::string& vstoUrl,
                const std::vector<core::FileEntry>& files, const VstoPolicy& policy) {
  if (IsVstoRuntimeInstalled()) return false;
  const std::wstring installer = dir + L"vstor_redist.exe";
  // One that came with the manifest runs as the other runtimes' installers do: the bytes its
  // hash names, or, listed without one, a trusted signature. A keyed build takes only the
  // hashed one (its runtime is pinned bytes, never any publisher's signature). One the manifest
  // does not list is never taken from the install directory: the runtime is downloaded from the
  // "VSTO" URL into a folder only administrators can write, and must be the pinned bytes, or
  // else signed (in a keyed build: pinned only).
  const core::FileEntry* listed = core::ListedEntry(files, "vstor_redist.exe");
  if (listed != nullptr && (!listed->hash.empty() || !policy.keyed) &&
      PathFileExistsW(installer.c_str())) {
    state.SetStatusText(core::text::kVstoInstalling);
    const bool warning =
        JudgeOutcome(state, "vstor_redist.exe",
                     RunInstallerElevated(installer, L"/quiet /norestart", listed->hash), true,
                     core::text::kVstoNotStarted, core::text::kVstoMayHaveFailed);
    // Through the held install directory: a link or a re-pointed folder there is never
    // followed to another folder's file of that name.
    if (!win::HeldFolder::Open(dir.substr(0, dir.size() - 1)).RemoveFile(L"vstor_redist.exe")) {
      win::TraceFailure(L"RemoveFile", installer, GetLastError());
    }
    return warning;
  }
  state.SetStatusText(core::text::kVstoDownloading);
  // A keyed build's runtime is the bytes the signed manifest pins ("VSTOHash"), and comes over a
  // channel nobody on the way can change: any publisher's signature would let whoever controls
  // the server pick among every program that publisher ever signed.
  if (policy.keyed && !vstoUrl.empty() &&
      (vstoUrl.rfind("https://", 0) != 0 || policy.pinnedHash.empty())) {
    win::TraceProblem(policy.pinnedHash.empty() ? L"VSTO URL refused (no \"VSTOHash\")"
                                                : L"VSTO URL refused (not https)",
                      win::Utf8ToWide(vstoUrl));
    state.SetStatusText(core::text::kVstoDownloadFailed);
    return true;
  }
  const std::unique_ptr<sys::ElevatedCopy> copy =
      vstoUrl.empty() ? nullptr : sys::ElevatedCopy::MakeEmpty(L"vstor_redist.exe");
  if (!copy || !net::HttpDownloadToFile(vstoUrl, copy->path())) {
    state.SetStatusText(core::text::kVstoDownloadFailed);
    return true;
  }
  state.SetStatusText(core::text::kVstoInstalling);
  return JudgeOutcome(state, "vstor_redist.exe",
                      RunCopyElevated(*copy, L"/quiet /norestart", policy.pinnedHash), true,
                      core::text::kVstoNotStarted, core::text::kVstoMayHaveFailed);
}

}  // namespace

win::ProgramStart RuntimeInstallerStart(const std::wstring& path, const wchar_t* parameters,
                                        const std::wstring& folder) {
  return {.file = path,
          .verb = L"runas",
          .parameters = parameters,
          .directory = folder.c_str(),
          .mask = SEE_MASK_NOCLOSEPROCESS};
}

InstallerOutcome RunInstallerElevated(const std::wstring& path, const wchar_t* parameters,
                                      const std::string& expectedHash,
                                      const std::wstring& requiredSigner) {
  InstallerOutcome outcome;
  win::FileHandle held = net::OpenTrustedProgram(path, expectedHash, requiredSigner);
  if (!held) return outcome;
  // Run from a copy where only administrators can write: a DLL beside the install
  // directory's file never loads, and no link there can re-point the start.
  const std::unique_ptr<sys::ElevatedCopy> copy =
      sys::ElevatedCopy::Make(held.get(), path.substr(path.rfind(L'\\') + 1));
  held.reset();
  if (!copy) return outcome;
  return RunCopyElevated(*copy, parameters, expectedHash, requiredSigner);
}

InstallerOutcome RunCopyElevated(const sys::ElevatedCopy& copy, const wchar_t* parameters,
                                 const std::string& expectedHash,
                                 const std::wstring& requiredSigner) {
  InstallerOutcome outcome;
  // Checked where it runs, and held against writers until the process has started.
  win::FileHandle held = net::OpenTrustedProgram(copy.path(), expectedHash, requiredSigner);
  if (!held) return outcome;
  const win::KernelHandle process =
      win::StartProgram(RuntimeInstallerStart(copy.path(), parameters, copy.folder()));
  held.reset();  // the process has its image mapped: a change now no longer runs elevated
  if (!process) return outcome;
  outcome.started = true;
  outcome.exitCode = win::WaitForExit(process.get(), INFINITE).value_or(0);
  return outcome;
}

bool IsVstoRuntimeInstalled() {
  static constexpr const wchar_t* kPaths[] = {
      L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R",
      L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4",
      L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup\\v4R",
      L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup\\v4"};
  for (HKEY root : {HKEY_LOCAL_MACHINE, sys::UserRegistry()}) {
    for (const wchar_t* path : kPaths) {
      const win::RegKey key = win::OpenKey(root, path, KEY_READ);
      if (!key) continue;
      // A REG_DWORD of at least 10000000, or a REG_SZ whose leading number is at least 10;
      // any other type or size says nothing here.
      const std::optional<win::ValueShape> shape = win::QueryValueShape(key.get(), L"Version");
      if (!shape) continue;
      if (shape->type == REG_DWORD && shape->size == sizeof(DWORD)) {
        const std::optional<DWORD> version = win::ReadNumber(key.get(), L"Version");
        if (version && *version >= kVstoDwordMinimum) return true;
      } else if (shape->type == REG_SZ && shape->size > 0) {
        // Room for the reported size (odd ones included) and a NUL the data may lack.
        const std::optional<std::wstring> text =
            win::ReadText(key.get(), L"Version", shape->size / sizeof(wchar_t) + 2);
        int major = 0;
        if (text && std::swscanf(text->c_str(), L"%d", &major) == 1 && major >= 10) return true;
      }
    }
  }
  return false;
}

bool InstallPrerequisites(EngineState& state, const std::wstring& installDir,
                          const std::string& vstoUrl, const std::vector<core::FileEntry>& files,
                          const VstoPolicy& vsto) {
  bool warning = false;
  for (const ListedRuntime& runtime : kListedRuntimes) {
    warning |= EnsureListedRuntime(state, runtime, installDir, files);
  }
  warning |= EnsureVsto(state, installDir, vstoUrl, files, vsto);
  return warning;
}

}  // namespace engine
