// The strict JSON reader: positions in its messages, and the typed field readers.
#include "json/strict_json.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

namespace corvane_desktop::strict_json {
namespace {

using nlohmann::json;

// The error of parsing the text and opening its top-level object, then its member "a", as a
// record; empty when all of that succeeds.
std::string first_error(std::string_view text) {
  // Each step can stop the check early, so a text passes whenever the parts it reaches read. A
  // failed parse returns the parser's message as is.
  const auto document = parse(text);
  if (!document) return document.error();
  // A top-level list or scalar is never opened as a record. This is why duplicate keys inside the
  // records of "[{"k":1,"k":2}]" raise no error: only records that are opened are checked for
  // duplicates.
  if (!document->value.is_object()) return "";
  const auto top = Record::top(*document);
  if (!top) return top.error();
  // Only an object under "a" is read further. An absent or scalar "a" ends the check, and so does
  // a sibling like "x", which is skipped, so duplicates inside it stay unreported.
  if (const auto* a = top->member("a"); a == nullptr || !a->is_object()) return "";
  const auto a = top->required_record("a");
  return a ? "" : a.error();
}

TEST(StrictJson, PositionsOfDuplicatesTrailingDataAndTheEnd) {
  struct Case {
    const char* what;
    std::string text;
    // Expected message; when it is empty, the text must read, and end_line and end_column give the
    // last byte of the value.
    std::string error;  // empty: reads
    std::size_t end_line = 0;
    std::size_t end_column = 0;
  } cases[] = {
      {"twice in the record", "{\n  \"a\": 1,\n  \"a\": 2\n}",
       "duplicate field `a` at line 3 column 5"},
      {"twice in a record that is read", R"({"a":{"b":1,"b":2}})",
       "duplicate field `b` at line 1 column 15"},
      {"twice in a skipped value", R"({"x":{"b":1,"b":2},"a":{"k":[{"k":1,"k":1}]}})", "", 1, 45},
      {"twice in a skipped value, a record after it", R"({"x":{"b":{"k":1},"b":2},"a":{"k":5}})",
       "", 1, 37},
      {"twice in records of a list", R"([{"k":1,"k":2}])", "", 1, 15},
      {"once in each of two records", R"([{"k":1},{"k":2}])", "", 1, 17},
      {"a syntax error first", R"({"a":1,"a":2,)",
       "syntax error while parsing object key - unexpected end of input; expected string "
       "literal at line 1 column 14"},
      {"a number and more", "12x", "trailing characters at line 1 column 3"},
      {"a number beyond a double", "{\"a\":\n 1e400}",
       "number overflow parsing '1e400' at line 2 column 6"},
      {"a leading zero", "01", "trailing characters at line 1 column 2"},
      {"two texts", R"("a" "b")", "trailing characters at line 1 column 5"},
      {"a brace too many", "{\"a\":1}\n\n  }", "trailing characters at line 3 column 3"},
      {"NUL and more", std::string("{\"a\":1}\0junk", 12),
       "trailing characters at line 1 column 8"},
      {"NUL at the end", std::string("{\"a\":1}\0", 8), "trailing characters at line 1 column 8"},
      {"white space then NUL", std::string("5 \n\0", 4), "trailing characters at line 2 column 1"},
      {"NUL inside the text", std::string("{\"a\":\"\0\"}", 9),
       "syntax error while parsing value - invalid string: control character U+0000 (NUL) must "
       "be escaped to \\u0000; last read: '\"<U+0000>' at line 1 column 7"},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\":1}",
       "byte-order mark before the value at line 1 column 1"},
      {"byte-order mark alone", "\xEF\xBB\xBF",
       "byte-order mark before the value at line 1 column 1"},
      {"a comma before the brace", "{\n  \"a\": 1,\n}",
       "syntax error while parsing object key - unexpected '}'; expected string literal at line 3 "
       "column 1"},
      {"white space after", "{\n  \"a\": 1\n}\n\n", "", 3, 1},
      {"a number at the end", " -0", "", 1, 3},
      {"a number and white space", " -0 ", "", 1, 3},
  };
  for (const auto& [what, text, error, end_line, end_column] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(first_error(text), error);
    if (!error.empty()) continue;
    const auto document = parse(text);
    ASSERT_TRUE(document.ok()) << document.error();
    EXPECT_EQ(document->end_line, end_line);
    EXPECT_EQ(document->end_column, end_column);
  }
}

TEST(StrictJson, TypeErrorsNameTheLastByteOfTheValue) {
  const std::string text =
      "{\"s\": 5,\n \"n\": \"x\",\n \"o\": [1,\n 2],\n \"b\": 12, \"big\": 9223372036854775808,\n"
      " \"r\": {\"k\": null}}";
  const auto document = parse(text);
  ASSERT_TRUE(document.ok()) << document.error();
  const auto record = Record::top(*document);
  ASSERT_TRUE(record.ok()) << record.error();
  EXPECT_EQ(record->required_string("s").error(),
            "invalid type: integer `5`, expected a string at line 1 column 7");
  EXPECT_EQ(record->required_int64("n").error(),
            "invalid type: string \"x\", expected i64 at line 2 column 9");
  EXPECT_EQ(record->required_bool("o").error(),
            "invalid type: sequence, expected a boolean at line 4 column 3");
  EXPECT_EQ(record->required_record("b").error(),
            "invalid type: integer `12`, expected an object at line 5 column 8");
  // 9223372036854775808 is one more than the largest i64. It is still an integer, so the message
  // says "invalid value", not "invalid type".
  EXPECT_EQ(record->required_int64("big").error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 5 column 36");
  EXPECT_EQ(record->required_string("none").error(), "missing field `none` at line 6 column 18");
  const auto nested = record->required_record("r");
  ASSERT_TRUE(nested.ok()) << nested.error();
  // string_or uses its default only for an absent key; a null value is a type error.
  EXPECT_EQ(nested->string_or("k", "").error(),
            "invalid type: null, expected a string at line 6 column 16");
  EXPECT_EQ(nested->required_string("id").error(), "missing field `id` at line 6 column 17");
}

// The input holds byte 0xFF. nlohmann's dump throws on ill-formed UTF-8 by default, so
// EXPECT_NO_THROW shows the message is well-formed.
TEST(StrictJson, MessagesAboutBytesThatAreNotUtf8AreUtf8) {
  const auto document = parse("{\"a\":\"\xFF\"}");
  ASSERT_FALSE(document.ok());
  EXPECT_NE(document.error().find("ill-formed UTF-8"), std::string::npos) << document.error();
  EXPECT_NO_THROW((void)json(document.error()).dump());

  // A record built in memory has no source text. Its errors carry no position, but the message
  // naming the bad string must still dump.
  const json built = {{"n", "\xFF"}};
  const auto number = Record::of(built).value().required_int64("n");
  ASSERT_FALSE(number.ok());
  EXPECT_NO_THROW((void)json(number.error()).dump());
}

TEST(StrictJson, BooleanStringAndObjectReaders) {
  // Only the json value is kept from the parse, so Record::of gets no positions, and the messages
  // below end without "at line".
  const json built =
      parse(R"({"yes":true,"num":1,"obj":{"k":1},"nil":null,"str":"s"})").value().value;
  const Record object = Record::of(built).value();

  EXPECT_TRUE(object.required_bool("yes").value());
  EXPECT_EQ(object.required_bool("num").error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(object.required_bool("none").error(), "missing field `none`");

  // bool_or falls back only when the key is absent; null fails, as the "nil" case shows.
  EXPECT_TRUE(object.bool_or("none", true).value());
  EXPECT_FALSE(object.bool_or("none", false).value());
  EXPECT_TRUE(object.bool_or("yes", false).value());
  EXPECT_EQ(object.bool_or("nil", false).error(), "invalid type: null, expected a boolean");

  EXPECT_EQ(object.string_or("none", "d").value(), "d");
  EXPECT_EQ(object.string_or("str", "d").value(), "s");
  EXPECT_EQ(object.string_or("nil", "d").error(), "invalid type: null, expected a string");
  // nullable_string treats null and absent alike and gives std::nullopt for both.
  EXPECT_EQ(object.nullable_string("nil").value(), std::nullopt);
  EXPECT_EQ(object.nullable_string("none").value(), std::nullopt);
  EXPECT_EQ(object.nullable_string("str").value(), "s");

  // nullable_record gives an empty result for absent or null. For an object, the result
  // dereferences to a record whose value() is that object.
  EXPECT_FALSE(object.nullable_record("none").value());
  EXPECT_FALSE(object.nullable_record("nil").value());
  EXPECT_EQ(object.nullable_record("obj").value()->value(), json({{"k", 1}}));
  EXPECT_EQ(object.nullable_record("str").error(),
            "invalid type: string \"s\", expected an object");

  EXPECT_EQ(object.required_record("obj").value().value(), json({{"k", 1}}));
  EXPECT_EQ(object.required_record("none").error(), "missing field `none`");
  // required_record rejects null as a type error, unlike nullable_record.
  EXPECT_EQ(object.required_record("nil").error(), "invalid type: null, expected an object");

  EXPECT_EQ(Record::of(json::array()).error(), "invalid type: sequence, expected an object");
}

}  // namespace
}  // namespace corvane_desktop::strict_json
