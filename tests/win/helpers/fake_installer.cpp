// Stands in for a runtime installer or the manifest command: appends its command line to
// "<exe>.log" (UTF-8) and exits with the number in "<exe>.code" (0 when there is none).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring base = self;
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
