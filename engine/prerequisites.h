// The runtime prerequisites (.NET Framework 4.8, WebView2, the VSTO runtime) and how a runtime
// installer is verified and started elevated.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/manifest.h"
#include "system/elevated_copy.h"
#include "win/process.h"

namespace engine {

class EngineState;

// How a VSTO runtime downloaded from the "VSTO" URL is trusted: by its pin when the manifest
// gives one, else by a trusted signature; in a keyed build only from an https URL and, without
// a pin, only with Microsoft's signature.
struct VstoPolicy {
  std::string pinnedHash;
  bool keyed = false;
};

// The runtime prerequisites in order (.NET 4.8, WebView2, VSTO); returns true when any step
// may have failed (the final message then lists manual remedies). An installer runs only when
// its bytes match the hash that files give for its name, or, with no hash there, when it
// carries a trusted Authenticode signature.
bool InstallPrerequisites(EngineState& state, const std::wstring& installDir,
                          const std::string& vstoUrl, const std::vector<core::FileEntry>& files,
                          const VstoPolicy& vsto = {});

// Outcome of starting an installer elevated.
struct InstallerOutcome {
  bool started = false;
  DWORD exitCode = 0;
};
// How a runtime installer is started: "runas", a normal window, its own (administrators-only)
// folder as working folder, and only SEE_MASK_NOCLOSEPROCESS, as the runtime step has always
// asked the shell. The start refers to folder, which must outlive it.
win::ProgramStart RuntimeInstallerStart(const std::wstring& path, const wchar_t* parameters,
                                        const std::wstring& folder);

// Starts path elevated and waits for it. Not started when ShellExecuteExW fails (also when the
// user declines elevation) or when the file is not trusted (see net::OpenTrustedProgram with
// expectedHash); the verified bytes are copied into a folder only administrators can write
// (sys::ElevatedCopy), checked again there and started from there, held against writers until
// the process has started; the folder is removed afterwards.
InstallerOutcome RunInstallerElevated(const std::wstring& path, const wchar_t* parameters,
                                      const std::string& expectedHash,
                                      const std::wstring& requiredSigner = {});

// Starts a program that waits in an administrators-only folder (see RunInstallerElevated) once
// it is verified there, and waits for it.
InstallerOutcome RunCopyElevated(const sys::ElevatedCopy& copy, const wchar_t* parameters,
                                 const std::string& expectedHash,
                                 const std::wstring& requiredSigner = {});

// True when the VSTO runtime's "Version" says 10 or later at one of its eight locations.
bool IsVstoRuntimeInstalled();

}  // namespace engine
