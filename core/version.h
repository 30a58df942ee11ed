// Dotted version texts such as "1.0.0.5", compared numerically component by component.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace core {

// One value per "."-separated component ("1..2" has an empty middle one, a single trailing dot
// adds none, "" has none). A component without digits or outside 32 bits reads as 0.
std::vector<std::int32_t> ParseVersion(std::string_view text);

// -1 when a is older than b, 0 when equal, 1 when newer; missing components count as 0.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace core
