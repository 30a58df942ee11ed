// Loads each DLL named on the command line the way a program that never restricted its DLL
// search would: the end-to-end test's proof that a DLL planted beside a program is picked up.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  int loaded = 0;
  for (int i = 1; i < argc; ++i) {
    if (LoadLibraryW(argv[i]) != nullptr) ++loaded;
  }
  return loaded;
}
