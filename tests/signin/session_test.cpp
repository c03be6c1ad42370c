// `get_session` and `sign_out` against the real credential store.
#include "session/session.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "auth/sign_out.hpp"
#include "fake_app.hpp"
#include "tokens/clock.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {
namespace {

using tokens::delete_tokens;
using tokens::load_tokens;
using tokens::OAuthTokens;
using tokens::save_tokens;
using tokens::set_clock_seams_for_tests;
using tokens::TokenStoreError;

constexpr std::int64_t kNow = 1'800'000'000;
constexpr const char* kToken = "h.eyJzdWIiOiJ1c2VyLTEifQ.s";  // {"sub":"user-1"}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    set_clock_seams_for_tests({.now = [] { return kNow; }});
    (void)delete_tokens();
  }
  void TearDown() override {
    set_clock_seams_for_tests({});
    (void)delete_tokens();
  }

  static OAuthTokens record(std::int64_t expires_at) {
    return {.access_token = kToken,
            .refresh_token = "refresh",
            .expires_at = expires_at,
            .user_email = "ada@example.test",
            .provider = "relay"};
  }

  std::string get() {
    auto answer = session::get_session(rate_, sess_);
    return answer ? answer->dump() : "error: " + answer.error();
  }

  std::shared_ptr<test_support::FakeApp> app_ = test_support::FakeApp::create();
  RateLimitState rate_;
  session::SessionState sess_;
};

TEST_F(Session, AnswersTheStoredSessionWhileItIsValid) {
  EXPECT_EQ(get(), "null");
  ASSERT_TRUE(save_tokens(record(kNow + 1)).ok());
  EXPECT_EQ(get(),
            R"({"access_token":"h.eyJzdWIiOiJ1c2VyLTEifQ.s","expires_at":1800000001,"user":)"
            R"({"id":"user-1","email":"ada@example.test","email_verified":true,"created_at":""}})");
  ASSERT_TRUE(sess_.snapshot().has_value());

  // The held session is answered without the store while it is valid.
  ASSERT_TRUE(delete_tokens().ok());
  EXPECT_NE(get(), "null");
  // At its expiry it is ignored and the (now empty) store decides.
  set_clock_seams_for_tests({.now = [] { return kNow + 1; }});
  EXPECT_EQ(get(), "null");
  EXPECT_FALSE(sess_.snapshot().has_value());
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(Session, AnExpiredRecordIsNoSessionButStaysStored) {
  ASSERT_TRUE(save_tokens(record(kNow - 1)).ok());
  session::set_session(sess_, session::session_from_tokens(record(kNow + 100)));
  set_clock_seams_for_tests({.now = [] { return kNow + 100; }});
  EXPECT_EQ(get(), "null");
  EXPECT_FALSE(sess_.snapshot().has_value());
  EXPECT_TRUE(load_tokens().ok());
}

TEST_F(Session, ARecordWithoutEmailGivesAnEmptyOne) {
  auto stored = record(kNow + 60);
  stored.user_email.reset();
  stored.access_token = "opaque";
  ASSERT_TRUE(save_tokens(stored).ok());
  EXPECT_EQ(get(), R"({"access_token":"opaque","expires_at":1800000060,"user":)"
                   R"({"id":"","email":"","email_verified":true,"created_at":""}})");
}

TEST_F(Session, RateLimitRefusesWithoutCounting) {
  for (int i = 0; i < 10; ++i) ASSERT_EQ(get(), "null");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(get(), "error: rate-limited: max 10 calls/sec for `get_session`");
  }
}

TEST_F(Session, SignOutRemovesEverythingAndSaysSoTwice) {
  ASSERT_TRUE(save_tokens(record(kNow + 600)).ok());
  ASSERT_NE(get(), "null");
  app_->states().get<AuthState>().set_status(Connected{"ada@example.test", "relay", 1});

  for (int round = 0; round < 2; ++round) {  // the second time while already signed out
    ASSERT_TRUE(sign_out(app_, rate_, sess_).ok());
    EXPECT_FALSE(sess_.snapshot().has_value());
    EXPECT_EQ(load_tokens().error().kind, TokenStoreError::Kind::NotFound);
    EXPECT_TRUE(std::holds_alternative<Disconnected>(app_->states().get<AuthState>().status()));
  }
  std::vector<std::string> seen;
  for (const auto& event : app_->events()) seen.push_back(event.name + " " + event.payload.dump());
  const std::vector<std::string> expected = {
      R"(cloud-auth-changed {"type":"Disconnected"})", "session-changed null",
      R"(cloud-auth-changed {"type":"Disconnected"})", "session-changed null"};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace corvane_desktop::auth
