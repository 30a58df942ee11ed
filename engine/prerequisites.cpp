// The runtimes the add-in needs: .NET Framework 4.8, WebView2 and the VSTO runtime. A missing
// one is installed elevated from the install directory (VSTO: downloaded when absent).
#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <cwchar>
#include <vector>

#include "engine/engine_texts.h"
#include "engine/install_worker.h"
#include "engine/installer_state.h"
#include "net/http.h"
#include "net/program_trust.h"
#include "system/handles.h"

namespace engine {
namespace {

constexpr DWORD kDotNet48Release = 528040;
constexpr DWORD kVstoDwordMinimum = 10000000;
constexpr wchar_t kWebView2Client[] =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

bool IsDotNet48Installed() {
  win::RegKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full",
                    0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    key.release();
    return false;
  }
  DWORD release = 0;
  DWORD size = sizeof release;
  return RegQueryValueExA(key.get(), "Release", nullptr, nullptr, reinterpret_cast<BYTE*>(&release),
                          &size) == ERROR_SUCCESS &&
         release >= kDotNet48Release;
}

bool IsWebView2Installed() {
  const std::wstring wow = std::wstring(L"SOFTWARE\\WOW6432Node\\") + kWebView2Client;
  const std::wstring plain = std::wstring(L"SOFTWARE\\") + kWebView2Client;
  const std::pair<HKEY, const std::wstring*> locations[] = {{HKEY_LOCAL_MACHINE, &wow},
                                                            {HKEY_LOCAL_MACHINE, &plain},
                                                            {HKEY_CURRENT_USER, &wow},
                                                            {HKEY_CURRENT_USER, &plain}};
  for (const auto& [root, path] : locations) {
    win::RegKey key;
    if (RegOpenKeyExW(root, path->c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
      key.release();
      continue;
    }
    wchar_t pv[64] = {};  // 128 bytes
    DWORD size = sizeof pv;
    if (RegQueryValueExW(key.get(), L"pv", nullptr, nullptr, reinterpret_cast<BYTE*>(pv), &size) ==
            ERROR_SUCCESS &&
        pv[0] != L'\0') {
      return true;
    }
  }
  return false;
}

// Runs a present installer; not started and unaccepted exit codes give their status texts.
// Returns true when the step may have failed.
bool RunRuntimeInstaller(const std::wstring& path, const wchar_t* parameters,
                         const std::string& expectedHash, bool accept3010, const char* notStarted,
                         const char* mayHaveFailed) {
  const InstallerOutcome outcome = RunInstallerElevated(path, parameters, expectedHash);
  if (!outcome.started) {
    SetStatusText(notStarted);
    return true;
  }
  if (outcome.exitCode == 0 || (accept3010 && outcome.exitCode == 3010)) return false;
  SetStatusText(mayHaveFailed);
  return true;
}

bool EnsureDotNet(const std::wstring& dir, const std::vector<FileEntry>& files) {
  if (IsDotNet48Installed()) return false;
  SetStatusText(text::kDotNetInstalling);
  const std::wstring installer = dir + L"ndp48-web.exe";
  if (!PathFileExistsW(installer.c_str())) {
    SetStatusText(text::kDotNetMissing);
    return true;
  }
  return RunRuntimeInstaller(installer, L"/showfinalerror /passive /norestart",
                             ManifestHashFor(files, "ndp48-web.exe"), true,
                             text::kDotNetNotStarted, text::kDotNetMayHaveFailed);
}

bool EnsureWebView2(const std::wstring& dir, const std::vector<FileEntry>& files) {
  if (IsWebView2Installed()) return false;
  SetStatusText(text::kWebView2Installing);
  const std::wstring installer = dir + L"MicrosoftEdgeWebview2Setup.exe";
  if (!PathFileExistsW(installer.c_str())) {
    SetStatusText(text::kWebView2Missing);
    return true;
  }
  return RunRuntimeInstaller(installer, L"/silent /install",
                             ManifestHashFor(files, "MicrosoftEdgeWebview2Setup.exe"), false,
                             text::kWebView2NotStarted, text::kWebView2MayHaveFailed);
}

bool EnsureVsto(const std::wstring& dir, const std::string& vstoUrl,
                const std::vector<FileEntry>& files) {
  if (IsVstoRuntimeInstalled()) return false;
  const std::wstring installer = dir + L"vstor_redist.exe";
  // One that came with the manifest must be those bytes; one downloaded from the "VSTO" URL
  // has no hash and must be signed.
  std::string expectedHash = ManifestHashFor(files, "vstor_redist.exe");
  if (!PathFileExistsW(installer.c_str())) {
    expectedHash.clear();
    SetStatusText(text::kVstoDownloading);
    if (vstoUrl.empty() || !net::HttpDownloadToFile(vstoUrl, installer)) {
      SetStatusText(text::kVstoDownloadFailed);
      return true;
    }
  }
  SetStatusText(text::kVstoInstalling);
  const bool warning = RunRuntimeInstaller(installer, L"/quiet /norestart", expectedHash, true,
                                           text::kVstoNotStarted, text::kVstoMayHaveFailed);
  DeleteFileW(installer.c_str());
  return warning;
}

}  // namespace

InstallerOutcome RunInstallerElevated(const std::wstring& path, const wchar_t* parameters,
                                      const std::string& expectedHash) {
  InstallerOutcome outcome;
  win::FileHandle held = net::OpenTrustedProgram(path, expectedHash);
  if (!held) return outcome;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;  // 60 bytes on this 32-bit build
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"runas";
  info.lpFile = path.c_str();
  info.lpParameters = parameters;
  info.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&info) && info.hProcess != nullptr;
  held.reset();  // the process has its image mapped: a change now no longer runs elevated
  if (!started) return outcome;
  win::KernelHandle process(info.hProcess);
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  outcome.started = true;
  outcome.exitCode = code;
  return outcome;
}

bool IsVstoRuntimeInstalled() {
  static constexpr const wchar_t* kPaths[] = {
      L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4R",
      L"SOFTWARE\\Microsoft\\VSTO Runtime Setup\\v4",
      L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup\\v4R",
      L"SOFTWARE\\Wow6432Node\\Microsoft\\VSTO Runtime Setup\\v4"};
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    for (const wchar_t* path : kPaths) {
      win::RegKey key;
      if (RegOpenKeyExW(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
        key.release();
        continue;
      }
      DWORD type = 0;
      DWORD size = 0;
      if (RegQueryValueExW(key.get(), L"Version", nullptr, &type, nullptr, &size) !=
          ERROR_SUCCESS) {
        continue;
      }
      if (type == REG_DWORD && size == sizeof(DWORD)) {
        DWORD version = 0;
        if (RegQueryValueExW(key.get(), L"Version", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(&version), &size) == ERROR_SUCCESS &&
            version >= kVstoDwordMinimum) {
          return true;
        }
      } else if (type == REG_SZ && size != 0) {
        // The stored text may lack its terminating zero and have an odd size: read it into a
        // zeroed buffer one unit longer than the data and parse only within it.
        std::vector<wchar_t> text((size + 1) / sizeof(wchar_t) + 1, L'\0');
        DWORD length = size;
        int major = 0;
        if (RegQueryValueExW(key.get(), L"Version", nullptr, nullptr,
                             reinterpret_cast<BYTE*>(text.data()), &length) == ERROR_SUCCESS &&
            std::swscanf(text.data(), L"%d", &major) == 1 && major >= 10) {
          return true;
        }
      }
    }
  }
  return false;
}

bool InstallPrerequisites(const std::wstring& installDir, const std::string& vstoUrl,
                          const std::vector<FileEntry>& files) {
  bool warning = false;
  warning |= EnsureDotNet(installDir, files);
  warning |= EnsureWebView2(installDir, files);
  warning |= EnsureVsto(installDir, vstoUrl, files);
  return warning;
}

}  // namespace engine
