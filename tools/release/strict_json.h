// install.json read as strict JSON, beside the installer's own reader: what a JSON parser
// refuses, and what parses but the installer reads otherwise than it looks.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace release {

// Errors, each one line: invalid JSON (with line and column); a key twice in one object
// (naming the key, both values and the one the installer takes: the first in the text); a key
// the installer reads that occurs inside a nested object before its top-level place (the
// installer takes the first occurrence anywhere).
std::vector<std::string> StrictJsonProblems(std::string_view text);

}  // namespace release
