// Stands in for an Office or WPS process in the tests: it only waits to be ended.
#include <windows.h>

int main() {
  Sleep(120000);
  return 7;  // a process that was terminated reports the terminator's code instead
}
