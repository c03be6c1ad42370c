/*
 * Checks the JSON sent to the page. session_from_tokens takes the user id from the access token's
 * sub claim and the email from stored tokens. Its snapshot serializes in a fixed key order, and
 * cloud_auth_status_json puts "type" first for every state.
 */
#include <gtest/gtest.h>

#include "auth/auth_state.hpp"
#include "session/session.hpp"

namespace corvane_desktop::auth {
namespace {

TEST(SessionJson, SnapshotFromTokensHasTheFixedKeyOrder) {
  tokens::OAuthTokens stored{.access_token = "h.eyJzdWIiOiJ1c2VyLTEifQ.s",  // {"sub":"user-1"}
                             .refresh_token = "r",
                             .expires_at = -5,
                             .user_email = "ada@example.test"};
  // A negative expires_at passes through unchanged, and created_at is always empty here.
  EXPECT_EQ(session::serialize_session_snapshot(session::session_from_tokens(stored)).dump(),
            R"({"access_token":"h.eyJzdWIiOiJ1c2VyLTEifQ.s","expires_at":-5,)"
            R"("user":{"id":"user-1","email":"ada@example.test","email_verified":true,)"
            R"("created_at":""}})");
  stored.access_token = "not a jwt";
  stored.user_email.reset();
  // A token that cannot be read and a missing email give empty strings, not a failure.
  // email_verified stays true.
  const auto snapshot = session::session_from_tokens(stored);
  EXPECT_EQ(snapshot.user.id, "");
  EXPECT_EQ(snapshot.user.email, "");
  EXPECT_TRUE(snapshot.user.email_verified);
}

TEST(SessionJson, StatusIsTaggedByTypeFirst) {
  EXPECT_EQ(cloud_auth_status_json(Disconnected{}).dump(), R"({"type":"Disconnected"})");
  EXPECT_EQ(cloud_auth_status_json(Connecting{}).dump(), R"({"type":"Connecting"})");
  EXPECT_EQ(cloud_auth_status_json(Connected{"a@b.c", "relay", 17}).dump(),
            R"({"type":"Connected","email":"a@b.c","provider":"relay","expires_at":17})");
  // AuthError is tagged "Error", and the non-ASCII dash survives the dump unchanged.
  EXPECT_EQ(cloud_auth_status_json(AuthError{"Session expired — sign in again"}).dump(),
            R"({"type":"Error","message":"Session expired — sign in again"})");
}

}  // namespace
}  // namespace corvane_desktop::auth
