/*
 * Finds, loads and locks a module's RCDATA resource and views its bytes in place; a failed step
 * skips every later one and leaves the view empty.
 */
#include "win/module_resource.h"

namespace win {

std::string_view RcData(HMODULE module, const wchar_t* name) {
  HRSRC found = FindResourceW(module, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  return bytes != nullptr
             ? std::string_view(static_cast<const char*>(bytes), SizeofResource(module, found))
             : std::string_view();
}

}  // namespace win
