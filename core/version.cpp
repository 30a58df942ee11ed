#include "core/version.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace core {
namespace {

// Reads a component as strtol would (blanks, sign, digits, rest ignored). An invalid component
// (no digits, or out of the 32-bit range) is taken as 0 so that a malformed version can never
// stop the installer; it then simply compares like a missing component.
std::int32_t ComponentValue(const std::string& component) {
  const char* begin = component.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (end == begin || errno == ERANGE) return 0;
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return 0;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::vector<std::int32_t> ParseVersion(std::string_view text) {
  std::vector<std::int32_t> values;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    values.push_back(ComponentValue(std::string(text.substr(start, dot - start))));
    start = dot + 1;  // a dot at the very end leaves nothing to read: no extra component
  }
  return values;
}

int CompareVersions(std::string_view a, std::string_view b) {
  const std::vector<std::int32_t> left = ParseVersion(a);
  const std::vector<std::int32_t> right = ParseVersion(b);
  const std::size_t n = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t x = i < left.size() ? left[i] : 0;
    const std::int32_t y = i < right.size() ? right[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace core
