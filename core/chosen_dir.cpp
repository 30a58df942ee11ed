/*
 * Turns a folder typed or chosen by the user into one canonical drive-absolute path, with a reason
 * when it cannot be used, and compares two such paths the way Windows compares names.
 */
#include "core/chosen_dir.h"

#include <cwctype>
#include <vector>

namespace core {

ChosenDir NormalChosenDir(std::wstring_view given) {
  ChosenDir result;
  std::wstring path(given);
  // Separators are unified first so every later check sees only backslashes: "//srv/share" becomes
  // "\\srv\share" and is reported as Network.
  for (wchar_t& c : path) {
    if (c == L'/') c = L'\\';
  }
  if (path.empty()) {
    result.problem = ChosenDirProblem::Empty;
    return result;
  }
  if (path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\') {
    result.problem = ChosenDirProblem::Network;
    return result;
  }
  const bool driveAbsolute =
      path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
  if (!driveAbsolute) {
    result.problem = ChosenDirProblem::Relative;
    return result;
  }
  // The components after "X:\", with "." dropped and ".." taking the one before it away.
  std::vector<std::wstring> parts;
  // Splitting starts after "X:\"; looping while at <= size reads the last component, which has no
  // separator after it, and empty components from doubled or trailing separators are dropped. For
  // "c:/a//b/./c/../" the parts become a, b, c, then ".." removes c, giving "C:\a\b".
  std::size_t at = 3;
  while (at <= path.size()) {
    const std::size_t end = std::min(path.find(L'\\', at), path.size());
    const std::wstring part = path.substr(at, end - at);
    // ".." at the root has nothing to remove and is ignored, so "C:\..\x" becomes "C:\x".
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  result.path = std::wstring(1, static_cast<wchar_t>(std::towupper(path[0]))) + L":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    result.path += (i > 0 ? L"\\" : L"") + parts[i];
  }
  // Space is judged on the finished path, so the caller gets the normal form along with the
  // reason.
  if (result.path.find(L' ') != std::wstring::npos) result.problem = ChosenDirProblem::Space;
  return result;
}

bool SameFolder(std::wstring_view a, std::wstring_view b) {
  while (!a.empty() && (a.back() == L'\\' || a.back() == L'/')) a.remove_suffix(1);
  while (!b.empty() && (b.back() == L'\\' || b.back() == L'/')) b.remove_suffix(1);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](wchar_t c) {
      if (c == L'/') return L'\\';
      // Only ASCII letters are folded; every other character must match exactly.
      return c < 128 ? static_cast<wchar_t>(std::towlower(c)) : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace core
