// Reading plain JSON values: the library's messages without its prefix, and the depth bound.
#include <gtest/gtest.h>

#include <string>

#include "json/read.hpp"

namespace corvane_desktop::json_read {
namespace {

using nlohmann::json;

// Writes n opening brackets, then n closing ones; with the outermost at depth 0, the innermost
// array sits at depth n-1.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Both readers must answer the same text, parse and also parse_bounded, whose bound of 8 none of
// these cases reaches.
TEST(JsonRead, MessagesAreTheLibrarysWithoutItsPrefix) {
  struct Case {
    const char* what;
    std::string text;
    std::string error;
  } cases[] = {
      {"empty", "",
       "parse error at line 1, column 1: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"cut short", R"({"a":)",
       "parse error at line 1, column 6: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"more after the value", "1 2",
       "parse error at line 1, column 3: syntax error while parsing value - unexpected number "
       "literal; expected end of input"},
      {"a number beyond a double", "[1e400]", "number overflow parsing '1e400'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = parse(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.error);
    const auto bounded = parse_bounded(c.text, 8);
    ASSERT_FALSE(bounded.value);
    EXPECT_EQ(bounded.value.error(), c.error);
  }
  // A writer's message, too.
  try {
    (void)json("\xFF").dump(-1, ' ', false, json::error_handler_t::strict);
    // This is reached only if dump accepted the byte; the strict handler throws on bytes that are
    // not UTF-8.
    FAIL() << "the strict writer took a byte that is not UTF-8";
  } catch (const json::exception& error) {
    // error_text strips the prefix from any json::exception, the writer's as well as the parser's.
    EXPECT_EQ(error_text(error), "invalid UTF-8 byte at index 0: 0xFF");
  }
}

TEST(JsonRead, ValuesReadAsTheLibraryReadsThem) {
  // Trailing white space is accepted, and of two equal keys the later is kept; ordered_json, used
  // below, keeps the text's key order.
  const auto object = parse(R"({"a":1,"a":2} )");
  ASSERT_TRUE(object) << object.error();
  EXPECT_EQ(object->dump(), R"({"a":2})");
  const auto ordered = parse<nlohmann::ordered_json>(R"({"b":1,"a":2})");
  ASSERT_TRUE(ordered) << ordered.error();
  EXPECT_EQ(ordered->dump(), R"({"b":1,"a":2})");
}

// The outermost value is at depth 0: a bound of 2 holds three levels and no fourth.
TEST(JsonRead, ContainersBeyondTheBoundAreLeftOutAndNoted) {
  struct Case {
    std::string text;
    bool too_deep;
    std::string kept;
  } cases[] = {
      {nested(3), false, nested(3)},
      {nested(4), true, "[[[]]]"},
      {R"({"a":{"b":{"c":{}},"d":1}})", true, R"({"a":{"b":{},"d":1}})"},
      {"[[[[", true, ""},  // noted even when the text then fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // With a bound of 2, nested(4) loses its depth-3 array and keeps "[[[]]]". In the object, "c"
    // at depth 3 is left out, so "b" becomes empty while "d" stays.
    const auto bounded = parse_bounded(c.text, 2);
    EXPECT_EQ(bounded.too_deep, c.too_deep);
    // An empty kept marks text that fails to parse; too_deep is still reported for it.
    if (c.kept.empty()) {
      EXPECT_FALSE(bounded.value);
      continue;
    }
    ASSERT_TRUE(bounded.value) << bounded.value.error();
    EXPECT_EQ(bounded.value->dump(), c.kept);
  }
}

}  // namespace
}  // namespace corvane_desktop::json_read
