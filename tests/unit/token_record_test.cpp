// The stored token record, its strict reader and the item's size limit; no Secret Service here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "auth/strict_json.hpp"
#include "auth/token_store.hpp"

namespace corvane_desktop::tokens {
namespace {

using nlohmann::json;

OAuthTokens full_record() {
  OAuthTokens tokens;
  tokens.access_token = "eyJ.a.b";
  tokens.refresh_token = "r-1";
  tokens.expires_at = 1767225600;
  tokens.user_email = "ana@example.com";
  tokens.provider = "relay";
  tokens.supabase_url = "https://auth.example.test";
  tokens.supabase_publishable_key = "pk-test";
  return tokens;
}

OAuthTokens bare_record() {
  OAuthTokens tokens;
  tokens.access_token = "a";
  tokens.refresh_token = "r";
  tokens.expires_at = -5;
  return tokens;
}

TEST(TokenRecord, StoredFormIsCompactOrderedAndReadsBack) {
  OAuthTokens escaped = full_record();
  escaped.access_token = "q\"b\\n\nt\t\x01";
  escaped.user_email = "zoë@exämple.test";
  escaped.provider = "\xF0\x9F\x98\x80";  // U+1F600
  struct Case {
    OAuthTokens tokens;
    std::string stored;
  } cases[] = {
      {full_record(),
       R"({"access_token":"eyJ.a.b","refresh_token":"r-1","expires_at":1767225600,)"
       R"("user_email":"ana@example.com","provider":"relay",)"
       R"("supabase_url":"https://auth.example.test","supabase_publishable_key":"pk-test"})"},
      {bare_record(),
       R"({"access_token":"a","refresh_token":"r","expires_at":-5,"user_email":null,)"
       R"("provider":null,"supabase_url":null,"supabase_publishable_key":null})"},
      {escaped,
       R"({"access_token":"q\"b\\n\nt\t\u0001","refresh_token":"r-1","expires_at":1767225600,)"
       R"("user_email":"zoë@exämple.test","provider":"😀",)"
       R"("supabase_url":"https://auth.example.test","supabase_publishable_key":"pk-test"})"},
  };
  for (const auto& [tokens, stored] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(serialize_tokens(tokens), stored);
    const auto read = parse_tokens(stored);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), tokens);
  }
}

TEST(TokenRecord, ExtremeExpiriesReadBack) {
  for (const std::int64_t expires_at : {INT64_MIN, std::int64_t{0}, INT64_MAX}) {
    OAuthTokens tokens = bare_record();
    tokens.expires_at = expires_at;
    const auto read = parse_tokens(serialize_tokens(tokens));
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value().expires_at, expires_at);
  }
}

TEST(TokenRecord, SkipsUnknownKeysAndAcceptsNullOrAbsentOptionals) {
  const char* texts[] = {
      R"({"access_token":"a","extra":{"nested":[1,{"k":null}]},"refresh_token":"r","n":null,)"
      R"("expires_at":-5,"user_email":null})",
      "\n{\n  \"access_token\": \"a\",\n  \"refresh_token\": \"r\",\n  \"expires_at\": -5\n}\n\n",
      // Repeated keys inside a skipped value are not the record's.
      R"({"access_token":"a","refresh_token":"r","expires_at":-5,)"
      R"("written_by":{"tool":"x","tool":"y"},"history":[{"at":1,"at":2}]})",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const auto read = parse_tokens(text);
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), bare_record());
  }
}

TEST(TokenRecord, UnreadableTextsFailWithTheReadersMessage) {
  const std::string base = R"({"access_token":"a","refresh_token":"r","expires_at":1)";
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"no access_token", R"({"refresh_token":"r","expires_at":1})",
       "missing field `access_token` at line 1 column 36"},
      {"no refresh_token", R"({"access_token":"a","expires_at":1})",
       "missing field `refresh_token` at line 1 column 35"},
      {"no expires_at", R"({"access_token":"a","refresh_token":"r"})",
       "missing field `expires_at` at line 1 column 40"},
      {"no expires_at, several lines",
       "{\n  \"access_token\": \"a\",\n  \"refresh_token\": \"r\"\n}\n",
       "missing field `expires_at` at line 4 column 1"},
      {"a field twice",
       R"({"access_token":"a","access_token":"b","refresh_token":"r","expires_at":1})",
       "duplicate field `access_token` at line 1 column 34"},
      {"an unknown key twice",
       R"({"x":1,"x":2,"access_token":"a","refresh_token":"r","expires_at":1})",
       "duplicate field `x` at line 1 column 10"},
      {"expires_at a string", base.substr(0, base.size() - 1) + "\"1\"}",
       "invalid type: string \"1\", expected i64 at line 1 column 56"},
      {"expires_at a float", base.substr(0, base.size() - 1) + "1.0}",
       "invalid type: floating point `1.0`, expected i64 at line 1 column 56"},
      {"expires_at with an exponent", base.substr(0, base.size() - 1) + "1e3}",
       "invalid type: floating point `1000.0`, expected i64 at line 1 column 56"},
      {"expires_at 2^63", base.substr(0, base.size() - 1) + "9223372036854775808}",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 72"},
      {"expires_at null", base.substr(0, base.size() - 1) + "null}",
       "invalid type: null, expected i64 at line 1 column 57"},
      {"access_token null", R"({"access_token":null,"refresh_token":"r","expires_at":1})",
       "invalid type: null, expected a string at line 1 column 20"},
      {"user_email a number", base + R"(,"user_email":5})",
       "invalid type: integer `5`, expected a string at line 1 column 69"},
      {"provider a boolean", base + R"(,"provider":true})",
       "invalid type: boolean `true`, expected a string at line 1 column 70"},
      {"supabase_url an object", base + R"(,"supabase_url":{}})",
       "invalid type: map, expected a string at line 1 column 72"},
      {"supabase_publishable_key a list", base + R"(,"supabase_publishable_key":[]})",
       "invalid type: sequence, expected a string at line 1 column 84"},
      {"more after the object", base + "} x", "trailing characters at line 1 column 57"},
      {"NUL and more after the object", base + std::string("}\0{\"x\":1}", 9),
       "trailing characters at line 1 column 56"},
      {"a byte-order mark", "\xEF\xBB\xBF" + base + "}",
       "byte-order mark before the value at line 1 column 1"},
      {"a second object", base + "}{}", "trailing characters at line 1 column 56"},
      {"a list", "[]", "invalid type: sequence, expected an object at line 1 column 2"},
      {"a string", R"("tokens")",
       "invalid type: string \"tokens\", expected an object at line 1 column 8"},
      {"cut short", R"({"access_token":)",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 17"},
      {"empty", "",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
       "literal at line 1 column 1"},
      {"single quotes", "{'access_token':'a'}",
       "syntax error while parsing object key - invalid literal; last read: '{''; expected string "
       "literal at line 1 column 2"},
  };
  for (const auto& [what, text, message] : cases) {
    SCOPED_TRACE(what);
    const auto read = parse_tokens(text);
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, TokenStoreError::Kind::Parse);
    EXPECT_EQ(read.error().message(), "Parse failed: " + message);
  }
}

TEST(TokenRecord, SecretLimitCountsUtf16CodeUnits) {
  const auto repeat = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  const std::string emoji = "\xF0\x9F\x98\x80";  // outside the BMP: two code units
  struct Case {
    const char* what;
    std::string text;
    bool within;
  } cases[] = {
      {"1,280 ASCII", std::string(1280, 'a'), true},
      {"1,281 ASCII", std::string(1281, 'a'), false},
      {"1,280 two-byte characters", repeat("é", 1280), true},
      {"1,281 two-byte characters", repeat("é", 1281), false},
      {"1,280 three-byte characters", repeat("€", 1280), true},
      {"640 pairs", repeat(emoji, 640), true},
      {"641 pairs", repeat(emoji, 641), false},
      {"1,278 ASCII and a pair", std::string(1278, 'a') + emoji, true},
      {"1,279 ASCII and a pair", std::string(1279, 'a') + emoji, false},
  };
  for (const auto& [what, text, within] : cases) {
    SCOPED_TRACE(what);
    const auto checked = check_secret_limit(text);
    EXPECT_EQ(checked.ok(), within);
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().message(),
                "Store failed: Attribute 'password encoded as UTF-16' is longer than platform "
                "limit of 2560 chars");
    }
  }
}

}  // namespace
}  // namespace corvane_desktop::tokens

namespace corvane_desktop::strict_json {
namespace {

using nlohmann::json;

// The error of parsing the text and opening its top-level object, then its member "a", as a
// record; empty when all of that succeeds.
std::string first_error(std::string_view text) {
  const auto document = parse(text);
  if (!document) return document.error();
  if (!document->value.is_object()) return "";
  const auto top = Record::top(*document);
  if (!top) return top.error();
  if (const auto* a = top->member("a"); a == nullptr || !a->is_object()) return "";
  const auto a = top->required_record("a");
  return a ? "" : a.error();
}

TEST(StrictJson, PositionsOfDuplicatesTrailingDataAndTheEnd) {
  struct Case {
    const char* what;
    std::string text;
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
  EXPECT_EQ(record->required_int64("big").error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 5 column 36");
  EXPECT_EQ(record->required_string("none").error(), "missing field `none` at line 6 column 18");
  const auto nested = record->required_record("r");
  ASSERT_TRUE(nested.ok()) << nested.error();
  EXPECT_EQ(nested->string_or("k", "").error(),
            "invalid type: null, expected a string at line 6 column 16");
  EXPECT_EQ(nested->required_string("id").error(), "missing field `id` at line 6 column 17");
}

TEST(StrictJson, MessagesAboutBytesThatAreNotUtf8AreUtf8) {
  const auto document = parse("{\"a\":\"\xFF\"}");
  ASSERT_FALSE(document.ok());
  EXPECT_NE(document.error().find("ill-formed UTF-8"), std::string::npos) << document.error();
  EXPECT_NO_THROW((void)json(document.error()).dump());

  const json built = {{"n", "\xFF"}};
  const auto number = Record::of(built).value().required_int64("n");
  ASSERT_FALSE(number.ok());
  EXPECT_NO_THROW((void)json(number.error()).dump());
}

TEST(StrictJson, BooleanStringAndObjectReaders) {
  const json built =
      parse(R"({"yes":true,"num":1,"obj":{"k":1},"nil":null,"str":"s"})").value().value;
  const Record object = Record::of(built).value();

  EXPECT_TRUE(object.required_bool("yes").value());
  EXPECT_EQ(object.required_bool("num").error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(object.required_bool("none").error(), "missing field `none`");

  EXPECT_TRUE(object.bool_or("none", true).value());
  EXPECT_FALSE(object.bool_or("none", false).value());
  EXPECT_TRUE(object.bool_or("yes", false).value());
  EXPECT_EQ(object.bool_or("nil", false).error(), "invalid type: null, expected a boolean");

  EXPECT_EQ(object.string_or("none", "d").value(), "d");
  EXPECT_EQ(object.string_or("str", "d").value(), "s");
  EXPECT_EQ(object.string_or("nil", "d").error(), "invalid type: null, expected a string");
  EXPECT_EQ(object.nullable_string("nil").value(), std::nullopt);
  EXPECT_EQ(object.nullable_string("none").value(), std::nullopt);
  EXPECT_EQ(object.nullable_string("str").value(), "s");

  EXPECT_FALSE(object.nullable_record("none").value());
  EXPECT_FALSE(object.nullable_record("nil").value());
  EXPECT_EQ(object.nullable_record("obj").value()->value(), json({{"k", 1}}));
  EXPECT_EQ(object.nullable_record("str").error(),
            "invalid type: string \"s\", expected an object");

  EXPECT_EQ(object.required_record("obj").value().value(), json({{"k", 1}}));
  EXPECT_EQ(object.required_record("none").error(), "missing field `none`");
  EXPECT_EQ(object.required_record("nil").error(), "invalid type: null, expected an object");

  EXPECT_EQ(Record::of(json::array()).error(), "invalid type: sequence, expected an object");
}

}  // namespace
}  // namespace corvane_desktop::strict_json
