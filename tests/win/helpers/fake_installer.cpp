// Stands in for a runtime installer or the manifest command: loads cabinet.dll by bare name,
// appends its command line to
// "<exe>.log" (UTF-8) and exits with the number in "<exe>.code" (0 when there is none). A
// runtime installer runs from the installer's own copy in %ProgramFiles%\Veldan\run-...\, which
// is removed after it: there "<exe>" is the same name in TESSARO_FAKE_INSTALLER_HOME, where the
// test placed the installer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  // By bare name, as real setup programs load their helpers: a DLL of that name beside the
  // program is the one that loads (the planting a test looks for).
  LoadLibraryW(L"cabinet.dll");
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring base = self;
  const std::size_t slash = base.rfind(L'\\');
  wchar_t home[MAX_PATH] = {};
  if (base.find(L"\\Veldan\\run-") != std::wstring::npos &&
      GetEnvironmentVariableW(L"TESSARO_FAKE_INSTALLER_HOME", home, MAX_PATH) > 0) {
    base = std::wstring(home) + base.substr(slash);
  }
  if (FILE* log = _wfopen((base + L".log").c_str(), L"ab")) {
    char line[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, GetCommandLineW(), -1, line, sizeof line - 1, nullptr, nullptr);
    std::fprintf(log, "%s\n", line);
    std::fclose(log);
  }
  int code = 0;
  if (FILE* in = _wfopen((base + L".code").c_str(), L"rb")) {
    if (std::fscanf(in, "%d", &code) != 1) code = 0;
    std::fclose(in);
  }
  return code;
}
