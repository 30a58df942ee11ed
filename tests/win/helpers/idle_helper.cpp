// Stands in for an Office or WPS process in the tests: it only waits to be ended. Given a file,
// it holds that file open without sharing, as a program that uses it would.
#include <windows.h>

int main(int argc, char** argv) {
  HANDLE held = INVALID_HANDLE_VALUE;
  if (argc > 1) {
    held = CreateFileA(argv[1], GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 3;
  }
  Sleep(120000);
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  return 7;  // a process that was terminated reports the terminator's code instead
}
