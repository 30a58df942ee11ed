/*
 * Decides whether a directory is a drive or share root, or lies in one of the given shared trees.
 * Both sides are compared in one normalised form, so letter case, "/" and doubled or trailing
 * separators make no difference.
 */
#include "core/shared_places.h"

namespace core {
namespace {

// Lower case ASCII, "\" separators, no trailing separator, no repeated separators.
std::wstring Normalised(std::wstring_view path) {
  std::wstring out;
  for (wchar_t c : path) {
    if (c == L'/') c = L'\\';
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    // The size check keeps a second leading "\", so a UNC path stays "\\server"; later doubled
    // separators collapse.
    if (c == L'\\' && !out.empty() && out.back() == L'\\' && out.size() > 1) continue;
    out += c;
  }
  while (out.size() > 1 && out.back() == L'\\') out.pop_back();
  return out;
}

bool IsRoot(const std::wstring& path) {
  if (path.size() <= 3 && path.size() >= 2 && path[1] == L':') return true;  // "c:" or "c:\"
  if (path.rfind(L"\\\\", 0) == 0) {
    // "\\server\share" and anything shorter
    const std::size_t server = path.find(L'\\', 2);
    return server == std::wstring::npos || path.find(L'\\', server + 1) == std::wstring::npos;
  }
  return path.empty() || path == L"\\";
}

}  // namespace

bool IsSharedPlace(std::wstring_view dir, const std::vector<std::wstring>& sharedTrees) {
  const std::wstring path = Normalised(dir);
  if (IsRoot(path)) return true;
  for (const std::wstring& tree : sharedTrees) {
    const std::wstring shared = Normalised(tree);
    if (shared.empty() || IsRoot(shared)) continue;
    // A tree matches itself, or a path that continues past it at a separator, so "c:\data" does
    // not cover "c:\database".
    if (path == shared ||
        (path.size() > shared.size() && path.compare(0, shared.size(), shared) == 0 &&
         path[shared.size()] == L'\\')) {
      return true;
    }
  }
  return false;
}

}  // namespace core
