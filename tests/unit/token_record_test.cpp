// The stored token record, its strict reader and the item's size limit; no Secret Service here.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "token_fixtures.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::tokens {
namespace {

using nlohmann::json;

using test_support::bare_token_record;
using test_support::full_token_record;

// Each case pins the exact stored text: keys in one fixed order, no spaces, and every optional
// written as null rather than left out. The same text must then read back through parse_tokens to
// a record equal to the one written, so a change to key order, spacing or escaping shows up here.
TEST(TokenRecord, StoredFormIsCompactOrderedAndReadsBack) {
  OAuthTokens escaped = full_token_record();
  escaped.access_token = "q\"b\\n\nt\t\x01";
  escaped.user_email = "zoë@exämple.test";
  // A four-byte character is likewise expected as its raw bytes, not as an escaped surrogate pair.
  escaped.provider = "\xF0\x9F\x98\x80";  // U+1F600
  struct Case {
    OAuthTokens tokens;
    std::string stored;
  } cases[] = {
      {full_token_record(),
       R"({"access_token":"eyJ.a.b","refresh_token":"r-1","expires_at":1767225600,)"
       R"("user_email":"ana@example.com","provider":"relay",)"
       R"("supabase_url":"https://auth.example.test","supabase_publishable_key":"pk-test"})"},
      {bare_token_record(),
       R"({"access_token":"a","refresh_token":"r","expires_at":-5,"user_email":null,)"
       R"("provider":null,"supabase_url":null,"supabase_publishable_key":null})"},
      {escaped,
       R"({"access_token":"q\"b\\n\nt\t\u0001","refresh_token":"r-1","expires_at":1767225600,)"
       R"("user_email":"zoë@exämple.test","provider":"😀",)"
       R"("supabase_url":"https://auth.example.test","supabase_publishable_key":"pk-test"})"},
  };
  // The trace shows the expected stored text, so a failure names its case.
  for (const auto& [tokens, stored] : cases) {
    SCOPED_TRACE(stored);
    EXPECT_EQ(serialize_tokens(tokens), stored);
    const auto read = parse_tokens(stored);
    // Stops this case before read.value() is used on a failed read.
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), tokens);
  }
}

// The two extremes must survive a write and read exactly. A double could not carry them, since
// 2^63−1 would round to 2^63.
TEST(TokenRecord, ExtremeExpiriesReadBack) {
  for (const std::int64_t expires_at : {INT64_MIN, std::int64_t{0}, INT64_MAX}) {
    OAuthTokens tokens = bare_token_record();
    tokens.expires_at = expires_at;
    const auto read = parse_tokens(serialize_tokens(tokens));
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value().expires_at, expires_at);
  }
}

TEST(TokenRecord, SkipsUnknownKeysAndAcceptsNullOrAbsentOptionals) {
  // The first text puts unknown keys, with nested and null values, between known ones and gives
  // user_email an explicit null. The second omits every optional and pads with newlines and
  // indentation. The third repeats keys only inside values that are skipped.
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
    // The shared expectation is the bare record, whose stored form above is access "a", refresh
    // "r", expires_at -5 and every optional null.
    EXPECT_EQ(read.value(), bare_token_record());
  }
}

// Each message ends with the place where the reader stopped. A missing field is reported at the
// closing brace: in {"refresh_token":"r","expires_at":1} that brace is character 36. A repeated
// key is reported at its closing quote, and a wrong value at its last character: base plus "1.0}"
// puts that value at columns 54–56, so the column is 56.
TEST(TokenRecord, UnreadableTextsFailWithTheReadersMessage) {
  // The base is left without its closing brace. Cases either swap the final 1 for another value
  // with substr(0, size - 1), or append more fields and then close the object.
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
      {"expires_at beyond a double", base.substr(0, base.size() - 1) + "-1e400}",
       "number overflow parsing '-1e400' at line 1 column 59"},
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
    // Every failure must have the Parse kind, and the reader's text is prefixed with "Parse
    // failed: ".
    EXPECT_EQ(read.error().kind, TokenStoreError::Kind::Parse);
    EXPECT_EQ(read.error().message(), "Parse failed: " + message);
  }
}

// The cutoff sits at 1,280 UTF-16 code units, whatever the UTF-8 length. 1,280 three-byte
// characters (3,840 bytes) pass. 641 emoji (1,282 units) fail. 1,279 ASCII letters plus one pair
// make 1,281 units and fail. At two bytes a unit, 1,280 units is the 2,560 named in the message.
TEST(TokenRecord, SecretLimitCountsUtf16CodeUnits) {
  const auto repeat = [](std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
  };
  // Each copy counts as two code units, so 640 copies land exactly on the limit.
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
    // Only a refusal carries a message, and it is the same fixed text whatever the input's length.
    if (!checked.ok()) {
      EXPECT_EQ(checked.error().message(),
                "Store failed: Attribute 'password encoded as UTF-16' is longer than platform "
                "limit of 2560 chars");
    }
  }
}

}  // namespace
}  // namespace corvane_desktop::tokens
