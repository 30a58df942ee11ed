/*
 * Tests StrictJsonProblems, which reports text a strict JSON parser refuses, giving its line and
 * column. It also reports places where a first-match reading would differ: a key repeated in one
 * object, naming both values and the first, and a top-level key that first appears inside a nested
 * object. The same key in separate objects, a nested copy after the top-level key and a leading
 * byte order mark raise nothing.
 */
#include "tools/release/strict_json.h"

#include <gtest/gtest.h>

namespace release {
namespace {

TEST(StrictJson, WhatAJsonParserRefusesOrReadsOtherwise) {
  struct Case {
    const char* name;
    const char* text;
    const char* problem;  // a fragment of the one problem; null: none
  } cases[] = {
      {"clean", "{\"Vison\": \"1.0\", \"Files\": [{\"url\": \"u\", \"path\": \"a\"}]}", nullptr},
      {"trailing comma", "{\n\"Vison\": \"1.0\",\n\"Files\": [],\n}", "line 4, column 1"},
      {"comment", "{\n// release 1.0\n\"Vison\": \"1.0\"}", "not valid JSON at line 2"},
      {"missing final brace", "{\"Vison\": \"1.0\", \"Files\": []", "not valid JSON"},
      {"a key twice", "{\"Vison\": \"1.0.0.8\", \"AppName\": \"T\", \"Vison\": \"1.0.0.7\"}",
       "\"Vison\" twice in one object: \"1.0.0.8\" and \"1.0.0.7\"; the installer takes the "
       "first, \"1.0.0.8\""},
      {"a key twice in a file object",
       "{\"Files\": [{\"path\": \"a\", \"url\": \"u\", \"path\": \"b\"}]}",
       "\"path\" twice in one object"},
      {"the same key in two file objects", "{\"Files\": [{\"path\": \"a\"}, {\"path\": \"b\"}]}",
       nullptr},
      {"nested before top level",
       "{\"Files\": [{\"url\": \"u\", \"path\": \"a\", \"Vison\": \"9\"}], \"Vison\": \"1\"}",
       "\"Vison\" occurs inside a nested object before its top-level place"},
      {"nested after top level",
       "{\"Vison\": \"1\", \"Files\": [{\"url\": \"u\", \"path\": \"a\", \"Vison\": \"9\"}]}",
       nullptr},
      {"a byte order mark", "\xEF\xBB\xBF{\"Vison\": \"1\"}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> problems = StrictJsonProblems(c.text);
    if (c.problem == nullptr) {
      // The streamed front() is evaluated only on failure, when problems is not empty.
      EXPECT_TRUE(problems.empty()) << problems.front();
    } else {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
    }
  }
}

}  // namespace
}  // namespace release
