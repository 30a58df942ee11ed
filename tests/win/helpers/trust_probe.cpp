// Prints "trusted" or "refused": whether the installer would run the program named on the
// command line with no hash to compare (its Authenticode signature decides). A process of its
// own, because a process keeps the root certificates it saw first.
#include <windows.h>

#include <cstdio>

#include "net/program_trust.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  std::puts(net::OpenTrustedProgram(argv[1], "") ? "trusted" : "refused");
  return 0;
}
