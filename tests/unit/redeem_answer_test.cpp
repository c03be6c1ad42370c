/*
 * Checks read_redeem_answer, which turns an HTTP status and body into session fields or an error
 * string, and net::status_text. envelope wraps members in braces, and kValue is a complete value
 * object. A body succeeds only with "ok" set to true and a non-null value. Failures fall into
 * three named kinds: the server's error message, a status line, or one fixed "undecodable" text
 * for any malformed, mistyped, duplicated, incomplete or trailing-data body.
 */
#include <gtest/gtest.h>

#include <string>

#include "auth/redeem.hpp"
#include "net/http_post.hpp"

namespace corvane_desktop::auth {
namespace {

// The user here has no email_verified or created_at, so the first test sees their defaults: false
// and empty.
constexpr const char* kValue =
    R"({"access_token":"a.b.c","refresh_token":"r","expires_at":1700000000,)"
    R"("user":{"id":"u1","email":"ada@example.test"},)"
    R"("supabase_url":"http://127.0.0.1:9","supabase_publishable_key":"pk"})";

std::string envelope(const std::string& members) { return "{" + members + "}"; }

TEST(RedeemAnswer, SucceedsOnlyWithOkAndAValue) {
  const std::string value = kValue;
  // Extra members are tolerated: an error object beside ok true, unknown arrays, a null error, and
  // trailing whitespace.
  for (const std::string& body : {
           envelope(R"("ok":true,"value":)" + value),
           envelope(R"("ok":true,"value":)" + value + R"(,"error":{"code":"X","message":"m"})"),
           envelope(R"("ok":true,"extra":[1,2],"value":)" + value + R"(,"error":null)"),
           // Repeated keys inside skipped values belong to no record.
           envelope(R"("ok":true,"meta":{"k":1,"k":2},"value":)" + value + " \r\n\t"),
       }) {
    auto read = read_redeem_answer(200, body);
    ASSERT_TRUE(read.ok()) << body << ": " << read.error();
    EXPECT_EQ(read->access_token, "a.b.c");
    EXPECT_EQ(read->refresh_token, "r");
    EXPECT_EQ(read->expires_at, 1700000000);
    EXPECT_EQ(read->user.email, "ada@example.test");
    EXPECT_FALSE(read->user.email_verified);
    EXPECT_EQ(read->user.created_at, "");
    EXPECT_EQ(read->supabase_url, "http://127.0.0.1:9");
    EXPECT_EQ(read->supabase_publishable_key, "pk");
  }
}

TEST(RedeemAnswer, NamesEachFailure) {
  const std::string value = kValue;
  const std::string undecodable = "redeem parse failed: error decoding response body";
  struct Case {
    long status;
    std::string body;
    std::string error;
  };
  // A present error object wins whatever the status, as with 500. Without one, ok false reports
  // the status text even for 200, and a value is ignored, as with 502. An error object lacking
  // code makes the body undecodable. So do a string "true", a missing or repeated top-level ok, an
  // incomplete value, text after the object, a leading BOM, or a NUL byte.
  const Case cases[] = {
      {500, envelope(R"("ok":false,"error":{"code":"E","message":"Relay token expired"})"),
       "Relay token expired"},
      {200, envelope(R"("ok":false)"), "redeem returned status 200 OK"},
      {502, envelope(R"("ok":false,"value":)" + value), "redeem returned status 502 Bad Gateway"},
      {599, envelope(R"("ok":false)"), "redeem returned status 599 <unknown status code>"},
      {200, envelope(R"("ok":true)"), "redeem response missing value"},
      {200, envelope(R"("ok":true,"value":null)"), "redeem response missing value"},
      {500, "<html><body>Internal Server Error</body></html>", undecodable},
      {200, "", undecodable},
      {200, envelope(R"("ok":"true","value":)" + value), undecodable},
      {200, envelope(R"("value":)" + value), undecodable},
      {200, envelope(R"("ok":false,"ok":false)"), undecodable},
      {400, envelope(R"("ok":false,"error":{"message":"no code"})"), undecodable},
      {200, envelope(R"("ok":true,"value":{"access_token":"a"})"), undecodable},
      {200, envelope(R"("ok":true,"value":)" + value) + " trailing", undecodable},
      {200, "[true]", undecodable},
      {200, envelope(R"("ok":true,"value":)" + value) + std::string("\0junk", 5), undecodable},
      {200, "\xEF\xBB\xBF" + envelope(R"("ok":true,"value":)" + value), undecodable},
  };
  for (const auto& c : cases) {
    auto read = read_redeem_answer(c.status, c.body);
    ASSERT_FALSE(read.ok()) << c.body;
    EXPECT_EQ(read.error(), c.error) << c.body;
  }
}

// In user, id and email are required strings, email_verified must be a bool and created_at a
// string when present. null is refused for both, and repeated keys are refused. Duplicates inside
// an unknown nested object such as profile are accepted.
TEST(RedeemAnswer, ReadsTheUserStrictly) {
  auto with_user = [](const std::string& user) {
    return envelope(
        R"("ok":true,"value":{"access_token":"a","refresh_token":"r","expires_at":1,"user":)" +
        user + R"(,"supabase_url":"u","supabase_publishable_key":"k"})");
  };
  auto full = read_redeem_answer(
      200, with_user(R"({"id":"u","email":"e","email_verified":true,"created_at":"2026-01-01"})"));
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_TRUE(full->user.email_verified);
  EXPECT_EQ(full->user.created_at, "2026-01-01");
  auto extra = read_redeem_answer(
      200, with_user(R"({"id":"u","email":"e","profile":{"name":"a","name":"b"}})"));
  EXPECT_TRUE(extra.ok()) << extra.error();
  for (const char* user :
       {R"({"email":"e"})", R"({"id":"u","email":"e","id":"v"})", R"({"id":1,"email":"e"})",
        R"({"id":"u","email":"e","email_verified":1})", R"({"id":"u","email":"e","x":1,"x":1})",
        R"({"id":"u","email":"e","email_verified":null})",
        R"({"id":"u","email":"e","created_at":null})", R"({"id":"u","email":"e","created_at":5})",
        R"("u")", "null"}) {
    EXPECT_FALSE(read_redeem_answer(200, with_user(user)).ok()) << user;
  }
}

// Code plus reason phrase. An unknown code gets "<unknown status code>" even inside the 2xx range,
// as 299 shows.
TEST(HttpStatusText, UsesTheStandardReasonPhrase) {
  EXPECT_EQ(net::status_text(200), "200 OK");
  EXPECT_EQ(net::status_text(400), "400 Bad Request");
  EXPECT_EQ(net::status_text(401), "401 Unauthorized");
  EXPECT_EQ(net::status_text(502), "502 Bad Gateway");
  EXPECT_EQ(net::status_text(299), "299 <unknown status code>");
}

}  // namespace
}  // namespace corvane_desktop::auth
