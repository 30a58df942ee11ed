#include "tools/release/strict_json.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace release {
namespace {

using Json = nlohmann::json;

// The keys the installer looks up by their first occurrence anywhere in the text.
const std::set<std::string> kInstallerKeys = {"AppName",  "AppDes", "Vison",   "VSTO",
                                              "VSTOHash", "Cmd",    "Expires", "Files"};

// Walks the parser's events in document order: the objects open now with their keys and
// values so far, and the installer's keys seen below the top level.
class Walker : public nlohmann::json_sax<Json> {
 public:
  std::vector<std::string> problems;

  bool null() override { return Value("null"); }
  bool boolean(bool value) override { return Value(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return Value(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Value(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return Value(text); }
  bool string(string_t& value) override { return Value("\"" + value + "\""); }
  bool binary(binary_t&) override { return Value("(binary)"); }
  bool start_object(std::size_t) override {
    Value("{…}");
    objects_.emplace_back();
    return true;
  }
  bool end_object() override {
    objects_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override {
    Value("[…]");
    arrays_.push_back(objects_.size());
    return true;
  }
  bool end_array() override {
    arrays_.pop_back();
    return true;
  }
  bool key(string_t& name) override {
    pending_ = name;
    const bool topLevel = objects_.size() == 1 && arrays_.empty();
    if (kInstallerKeys.count(name)) {
      if (!topLevel) {
        nested_.insert(name);
      } else if (nested_.count(name)) {
        problems.push_back("\"" + name +
                           "\" occurs inside a nested object before its top-level place: the "
                           "installer reads the nested one");
      }
    }
    return true;
  }
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& error) override {
    errorByte = byte;
    errorText = error.what();
    return false;
  }
  std::size_t errorByte = 0;
  std::string errorText;  // empty: none

 private:
  // A value for the pending key of the innermost object (arrays' items have none).
  bool Value(const std::string& shown) {
    if (objects_.empty() || pending_.empty() ||
        (!arrays_.empty() && arrays_.back() == objects_.size())) {
      return true;
    }
    auto& values = objects_.back();
    const auto [first, added] = values.emplace(pending_, shown);
    if (!added) {
      problems.push_back("\"" + pending_ + "\" twice in one object: " + first->second + " and " +
                         shown + "; the installer takes the first, " + first->second);
    }
    pending_.clear();
    return true;
  }

  std::vector<std::map<std::string, std::string>> objects_;  // key -> value as shown
  std::vector<std::size_t> arrays_;  // for each open array, how many objects enclose it
  std::set<std::string> nested_;
  std::string pending_;
};

std::string Position(std::string_view text, std::size_t byte) {
  std::size_t line = 1;
  std::size_t column = 1;
  for (std::size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::vector<std::string> StrictJsonProblems(std::string_view text) {
  Walker walker;
  if (!Json::sax_parse(text, &walker, Json::input_format_t::json, true, false)) {
    std::string what = walker.errorText;
    const std::size_t detail = what.find("syntax error");
    if (detail != std::string::npos) what = what.substr(detail);
    return {"not valid JSON at " + Position(text, walker.errorByte) + ": " + what};
  }
  return walker.problems;
}

}  // namespace release
