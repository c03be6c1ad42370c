// Token refresh, the start-up restore and the loop's check against the authentication-service
// stand-in and the real credential store. The clock is fixed.
#include "auth/refresh.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/auth_state.hpp"
#include "fake_app.hpp"
#include "session/session.hpp"
#include "standin_process.hpp"
#include "test_env.hpp"
#include "tokens/clock.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {
namespace {

using nlohmann::json;
using tokens::delete_tokens;
using tokens::load_tokens;
using tokens::OAuthTokens;
using tokens::save_tokens;
using tokens::set_clock_seams_for_tests;
using tokens::TokenStoreError;

// The fixed clock value; expiries are set relative to it. For example, kNow + 3600 = 1800003600
// appears in the expected events.
constexpr std::int64_t kNow = 1'800'000'000;
constexpr const char* kGrantPath = "/auth/v1/token";
// The auth service is started with this key and answers 401 to a request carrying another key, as
// the empty-key case shows.
constexpr const char* kKey = "standin-publishable-key";

// A successful grant answer. `extra` is merged over the two tokens, so
// grant({{"expires_in",1800}}) adds that field and keeps both tokens.
std::string grant(const json& extra = json::object()) {
  json body = {{"access_token", "h.eyJzdWIiOiJ1c2VyLTEifQ.s"}, {"refresh_token", "refresh-2"}};
  body.update(extra);
  return body.dump();
}

// Each test gets a fresh auth service and a fixed clock. The three configuration variables are
// unset, so only the record supplies the URL and key unless a test sets them.
class Refresh : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started =
        test_support::StandinProcess::start({"--service", "auth", "--publishable-key", kKey});
    ASSERT_TRUE(started.ok()) << started.error();
    auth_.emplace(std::move(started).value());
    set_clock_seams_for_tests({.now = [] { return kNow; }});
    for (const char* name : {"NEXT_PUBLIC_SUPABASE_URL", "NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY",
                             "NEXT_PUBLIC_SUPABASE_ANON_KEY"}) {
      env_.unset(name);
    }
    (void)delete_tokens();
  }
  void script(const std::string& path, int status, const std::string& body) {
    ASSERT_TRUE(auth_->script(path, status, body).ok());
  }
  void clear_requests() { ASSERT_TRUE(auth_->clear_requests().ok()); }

  void TearDown() override {
    // Empty seams restore the real clock for later tests in the same process.
    set_clock_seams_for_tests({});
    (void)delete_tokens();
  }

  // A record aimed at this service. The access token "old" shows whether a refresh replaced it.
  OAuthTokens record(std::int64_t expires_at) const {
    return {.access_token = "old",
            .refresh_token = "refresh-1",
            .expires_at = expires_at,
            .user_email = "ada@example.test",
            .provider = "relay",
            .supabase_url = auth_->base_url(),
            .supabase_publishable_key = kKey};
  }

  std::vector<std::string> events() const {
    std::vector<std::string> lines;
    for (const auto& event : app_->events())
      lines.push_back(event.name + " " + event.payload.dump());
    return lines;
  }
  // AuthState's current status, rendered as the JSON that is published.
  std::string status() const {
    return cloud_auth_status_json(app_->states().get<AuthState>().status()).dump();
  }
  bool has_session() const {
    return app_->states().get<session::SessionState>().snapshot().has_value();
  }

  std::optional<test_support::StandinProcess> auth_;
  test_support::ScopedEnvironment env_;
  std::shared_ptr<test_support::FakeApp> app_ = test_support::FakeApp::create();
};

// No grant is scripted, so the service's default answer is stored.
TEST_F(Refresh, SendsTheGrantAndStoresTheAnswer) {
  auto refreshed = refresh_tokens(record(kNow));
  ASSERT_TRUE(refreshed.ok()) << refreshed.error();
  EXPECT_EQ(load_tokens().value(), *refreshed);
  EXPECT_NE(refreshed->access_token, "old");
  EXPECT_EQ(refreshed->user_email, "ada@example.test");

  const json requests = auth_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["query"], "grant_type=refresh_token");
  EXPECT_EQ(requests[0]["headers"]["apikey"], kKey);
  EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
  // The key travels only as apikey; no authorization header is sent.
  EXPECT_FALSE(requests[0]["headers"].contains("authorization"));
  EXPECT_EQ(requests[0]["body"], R"({"refresh_token":"refresh-1"})");
}

TEST_F(Refresh, FallsBackToTheEnvironmentAndKeepsWhatItUsed) {
  auto stored = record(kNow);
  stored.supabase_url = "";
  // With URL, key and provider removed, the refresh must take URL and key from the environment.
  stored.supabase_publishable_key.reset();
  stored.provider.reset();
  env_.set("NEXT_PUBLIC_SUPABASE_URL", auth_->base_url());
  env_.set("NEXT_PUBLIC_SUPABASE_ANON_KEY", kKey);
  auto first = refresh_tokens(stored);
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(first->supabase_url, auth_->base_url());
  EXPECT_EQ(first->supabase_publishable_key, kKey);
  // The provider stays absent; the refresh does not fill it in.
  EXPECT_FALSE(first->provider.has_value());

  env_.unset("NEXT_PUBLIC_SUPABASE_URL");
  env_.unset("NEXT_PUBLIC_SUPABASE_ANON_KEY");
  // This succeeds with the environment cleared, because the first refresh wrote the URL and key it
  // used into its result.
  EXPECT_TRUE(refresh_tokens(*first).ok());

  // An empty publishable key is used as it is, before the (right) anonymous key.
  env_.set("NEXT_PUBLIC_SUPABASE_URL", auth_->base_url());
  // The publishable-key variable wins even when empty. The empty key is sent, and the service
  // answers 401.
  env_.set("NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY", "");
  env_.set("NEXT_PUBLIC_SUPABASE_ANON_KEY", kKey);
  auto empty_key = refresh_tokens(stored);
  ASSERT_FALSE(empty_key.ok());
  EXPECT_EQ(empty_key.error(), "Refresh returned status 401 Unauthorized");
}

TEST_F(Refresh, NamesEachFailureAndKeepsTheStoredRecord) {
  const auto stored = record(kNow + 100);
  ASSERT_TRUE(save_tokens(stored).ok());
  struct Case {
    int status;
    std::string body;
    std::string error;
  };
  // A non-object answer and a non-string access_token are both reported as a missing access_token.
  const Case cases[] = {
      {400, R"({"error":"invalid_grant"})", "Refresh returned status 400 Bad Request"},
      {401, "", "Refresh returned status 401 Unauthorized"},
      {200, "not json", "Failed to parse refresh response: error decoding response body"},
      {200, "[1]", "No access_token in refresh response"},
      {200, R"({"access_token":7,"refresh_token":"r"})", "No access_token in refresh response"},
      {200, R"({"access_token":"a"})", "No refresh_token in refresh response"},
  };
  for (const auto& c : cases) {
    script(kGrantPath, c.status, c.body);
    auto refreshed = refresh_tokens(stored);
    ASSERT_FALSE(refreshed.ok()) << c.body;
    EXPECT_EQ(refreshed.error(), c.error);
  }
  // None of the failures overwrote the stored record.
  EXPECT_EQ(load_tokens().value(), stored);
}

TEST_F(Refresh, RefusesBeforeSendingWhatCannotBeSent) {
  auto stored = record(kNow);
  stored.supabase_url = "";
  auto missing = refresh_tokens(stored);
  ASSERT_FALSE(missing.ok());
  // An empty URL is refused before any request is made.
  EXPECT_EQ(missing.error(), "Auth refresh configuration missing; sign in again");

  stored = record(kNow);
  // The CR LF in the key makes the request step fail. The empty request list below shows that none
  // of the three reached the service.
  stored.supabase_publishable_key = "key\r\nx-injected: 1";
  auto bad_key = refresh_tokens(stored);
  ASSERT_FALSE(bad_key.ok());
  EXPECT_TRUE(bad_key.error().starts_with("Refresh request failed: ")) << bad_key.error();

  stored = record(kNow);
  stored.supabase_url = "not a url";
  auto bad_url = refresh_tokens(stored);
  ASSERT_FALSE(bad_url.ok());
  EXPECT_TRUE(bad_url.error().starts_with("Refresh request failed: ")) << bad_url.error();
  EXPECT_EQ(auth_->requests(), json::array());
}

TEST_F(Refresh, LifetimeIsAnIntegerExpiresInOrAnHour) {
  struct Case {
    json extra;
    std::int64_t expires_at;
  };
  // Only an integer expires_in counts. Fractional, string and null values fall back to 3600, while
  // -10 is taken as given and yields kNow - 10.
  const Case cases[] = {
      {json::object(), kNow + 3600},           {{{"expires_in", 1800.5}}, kNow + 3600},
      {{{"expires_in", "1800"}}, kNow + 3600}, {{{"expires_in", nullptr}}, kNow + 3600},
      {{{"expires_in", 1800}}, kNow + 1800},   {{{"expires_in", -10}}, kNow - 10},
  };
  for (const auto& c : cases) {
    script(kGrantPath, 200, grant(c.extra));
    auto refreshed = refresh_tokens(record(kNow));
    ASSERT_TRUE(refreshed.ok()) << c.extra.dump() << ": " << refreshed.error();
    EXPECT_EQ(refreshed->expires_at, c.expires_at) << c.extra.dump();
  }
}

TEST_F(Refresh, CheckRefreshesAtThreeHundredSecondsLeft) {
  // 301 seconds left is outside the window: nothing is sent and nothing is published.
  ASSERT_TRUE(save_tokens(record(kNow + 301)).ok());
  refresh_check(app_);
  EXPECT_EQ(auth_->requests(), json::array());
  EXPECT_TRUE(app_->events().empty());

  ASSERT_TRUE(save_tokens(record(kNow + 300)).ok());
  refresh_check(app_);
  EXPECT_EQ(auth_->requests().size(), 1u);
  const auto refreshed = load_tokens();
  ASSERT_TRUE(refreshed.ok());
  EXPECT_EQ(refreshed.value().expires_at, kNow + 3600);
  EXPECT_TRUE(has_session());
  // The default grant has no expires_in, so the new expiry is kNow + 3600 = 1800003600.
  const std::vector<std::string> expected = {
      R"(cloud-auth-changed {"type":"Connected","email":"ada@example.test","provider":"relay",)"
      R"("expires_at":1800003600})",
      "session-changed null"};
  EXPECT_EQ(events(), expected);
}

TEST_F(Refresh, CheckFailuresShowOnlyOnceTheTokenHasExpired) {
  // The refresh fails with 503 while one second remains, and nothing is published yet.
  ASSERT_TRUE(save_tokens(record(kNow + 1)).ok());
  script(kGrantPath, 503, "");
  refresh_check(app_);
  EXPECT_TRUE(app_->events().empty());

  // A session is set so that clearing it can be seen. Each of the two failing checks then
  // publishes the expired error and session-changed again.
  session::set_session(app_->states().get<session::SessionState>(),
                       session::session_from_tokens(record(kNow)));
  ASSERT_TRUE(save_tokens(record(kNow)).ok());
  for (int check = 0; check < 2; ++check) {
    script(kGrantPath, 503, "");
    refresh_check(app_);
  }
  const std::string expired =
      R"(cloud-auth-changed {"type":"Error","message":"Session expired — sign in again"})";
  const std::vector<std::string> expected = {expired, "session-changed null", expired,
                                             "session-changed null"};
  EXPECT_EQ(events(), expected);
  EXPECT_FALSE(has_session());
  EXPECT_TRUE(load_tokens().ok());  // kept for the next check
}

// Without a stored record, the check neither sends a request nor publishes anything.
TEST_F(Refresh, CheckWithoutRecordDoesNothing) {
  refresh_check(app_);
  EXPECT_TRUE(app_->events().empty());
  EXPECT_EQ(auth_->requests(), json::array());
}

// One second left is still valid at restore, which publishes without refreshing. The provider is
// removed, yet the status shows "relay".
TEST_F(Refresh, RestorePublishesAValidRecordWithoutRefreshing) {
  auto stored = record(kNow + 1);
  stored.provider.reset();
  ASSERT_TRUE(save_tokens(stored).ok());
  restore_session(app_);
  EXPECT_EQ(auth_->requests(), json::array());
  EXPECT_TRUE(has_session());
  const std::vector<std::string> expected = {
      R"(cloud-auth-changed {"type":"Connected","email":"ada@example.test","provider":"relay",)"
      R"("expires_at":1800000001})"};
  EXPECT_EQ(events(), expected);
}

// expires_at equal to now counts as expired, so restore refreshes and publishes both events.
TEST_F(Refresh, RestoreRefreshesAnExpiredRecord) {
  ASSERT_TRUE(save_tokens(record(kNow)).ok());
  restore_session(app_);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[1], "session-changed null");
  EXPECT_NE(load_tokens().value().access_token, "old");
}

// Expired, and the refresh cannot connect: restore deletes the record, publishes nothing and
// leaves the status Disconnected.
TEST_F(Refresh, RestoreDropsAnExpiredRecordThatCannotBeRefreshed) {
  auto stored = record(kNow - 1);
  stored.supabase_url = "http://127.0.0.1:9";  // nothing listens there
  ASSERT_TRUE(save_tokens(stored).ok());
  restore_session(app_);
  EXPECT_EQ(load_tokens().error().kind, TokenStoreError::Kind::NotFound);
  EXPECT_TRUE(app_->events().empty());
  EXPECT_FALSE(has_session());
  EXPECT_EQ(status(), R"({"type":"Disconnected"})");
}

}  // namespace
}  // namespace corvane_desktop::auth
