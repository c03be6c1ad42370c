/*
 * Checks how a token's subject is read. jwt_subject needs three dot-separated pieces, decodes only
 * the middle one as base64url, and answers its "sub" when that is a string. payload_subject holds
 * the rules for the decoded payload. decode_base64url refuses padding, foreign characters, a
 * one-character final group and set unused bits.
 */
#include "tokens/jwt.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane_desktop::tokens {
namespace {

// base64url without padding of the JSON payloads used below.
constexpr const char* kSubAlice = "eyJzdWIiOiJhbGljZSJ9";     // {"sub":"alice"}
constexpr const char* kSubNumber = "eyJzdWIiOjQyfQ";          // {"sub":42}
constexpr const char* kSubEmpty = "eyJzdWIiOiIifQ";           // {"sub":""}
constexpr const char* kNoSub = "eyJlbWFpbCI6ImFAYi5jIn0";     // {"email":"a@b.c"}
constexpr const char* kArray = "WyJhbGljZSJd";                // ["alice"]
// kTrailing has text after the object and is refused; kSpaces has only white space after it and is
// read.
constexpr const char* kTrailing = "eyJzdWIiOiJhbGljZSJ9IHg";  // {"sub":"alice"} x
constexpr const char* kSpaces = "eyJzdWIiOiJhbGljZSJ9ICAK";   // {"sub":"alice"}  \n

// The header and signature pieces are not examined, so empty ones pass. An empty "sub" string is
// still a subject, unlike a missing or non-string "sub".
TEST(JwtSubject, ReadsOnlyAStringSubOfAThreePieceToken) {
  struct Case {
    std::string token;
    std::optional<std::string> subject;
  };
  const std::string alice = kSubAlice;
  const Case cases[] = {
      {"h." + alice + ".s", "alice"},
      {"." + alice + ".", "alice"},  // empty header and signature pieces count
      {std::string("h.") + kSubEmpty + ".s", ""},
      {std::string("h.") + kSpaces + ".s", "alice"},
      {"h..s", std::nullopt},  // empty middle piece
      {"h." + alice + "=.s", std::nullopt},
      {"h." + alice + ".s.x", std::nullopt},
      {"h." + alice, std::nullopt},
      {alice, std::nullopt},
      {"", std::nullopt},
      {std::string("h.") + kSubNumber + ".s", std::nullopt},
      {std::string("h.") + kNoSub + ".s", std::nullopt},
      {std::string("h.") + kArray + ".s", std::nullopt},
      {std::string("h.") + kTrailing + ".s", std::nullopt},
      {"h.eyJzdWIiOiJhbGljZSJ9+.s", std::nullopt},  // "+" is not in the url-safe alphabet
      {"not a token", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(jwt_subject(c.token), c.subject) << c.token;
}

TEST(JwtSubject, ReadsThePayloadStrictly) {
  struct Case {
    const char* what;
    std::string payload;
    std::optional<std::string> subject;
  };
  // The NUL cases pass an explicit length, because a string built from the literal alone would
  // stop at the NUL. A repeated key refuses the payload only at the top level, not inside a nested
  // object.
  const Case cases[] = {
      {"a repeated key inside another claim", R"({"sub":"alice","ctx":{"a":1,"a":2}})", "alice"},
      {"white space after", "{\"sub\":\"alice\"} \r\n\t", "alice"},
      {"NUL and more after", std::string("{\"sub\":\"alice\"}\0junk", 20), std::nullopt},
      {"NUL after", std::string("{\"sub\":\"alice\"}\0", 16), std::nullopt},
      {"a byte-order mark", "\xEF\xBB\xBF{\"sub\":\"alice\"}", std::nullopt},
      {"sub twice", R"({"sub":"alice","sub":"bob"})", std::nullopt},
      {"another claim twice", R"({"sub":"alice","aud":1,"aud":2})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(payload_subject(c.payload), c.subject) << c.what;
}

// Base64url carries 6 bits per character, so a final group of 2 or 3 characters leaves 4 or 2
// spare bits, which must be zero. "YQ" is 011000 010000: the byte 01100001 plus spare bits 0000,
// while "YR" leaves 0001. The "/" character belongs to the standard alphabet, not to the url-safe
// one.
TEST(Base64Url, IsStrictAboutGroupsAndUnusedBits) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"YQ", "a"},
      {"YWI", "ab"},
      {"YWJj", "abc"},
      {"-_8", "\xfb\xff"},
      {"Y", std::nullopt},     // a final group of one character
      {"YR", std::nullopt},    // unused bits set
      {"YWJ", std::nullopt},   // unused bits set
      {"YQ==", std::nullopt},  // padding
      {"Y Q", std::nullopt},
      {"YW/j", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64url(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace corvane_desktop::tokens
