// Sign-in completion against the account-service stand-in and the real credential store.
#include "auth/redeem.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "auth/relay.hpp"
#include "fake_app.hpp"
#include "standin_process.hpp"
#include "test_env.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {
namespace {

using nlohmann::json;
using tokens::delete_tokens;
using tokens::load_tokens;
using tokens::OAuthTokens;
using tokens::save_tokens;

// Path on the account service that `script` gives a chosen status and body. Without a script, the
// service's own redeem answer is used, as in the first test.
constexpr const char* kRedeemPath = "/api/auth/relay/redeem";

// Flattens the recorded events to "name payload" lines. Expected text must match the dumped
// payload exactly, key order included.
std::vector<std::string> event_lines(const test_support::FakeApp& app) {
  std::vector<std::string> lines;
  for (const auto& event : app.events()) lines.push_back(event.name + " " + event.payload.dump());
  return lines;
}

// Each test gets a freshly started account service whose URL is in ALDREM_ACCOUNT_URL, an emptied
// credential store, a new FakeApp and its own rate-limit state.
class Redeem : public ::testing::Test {
 protected:
  void SetUp() override {
    // With --auto-approve, the relay page redirects at once, which relay_token needs: it expects a
    // 303 with no user step in between.
    auto started = test_support::StandinProcess::start(
        {"--service", "account", "--auto-approve", "--auth-url", "http://127.0.0.1:9"});
    ASSERT_TRUE(started.ok()) << started.error();
    account_.emplace(std::move(started).value());
    // The code under test takes the account base URL from this variable, so every redeem request
    // reaches this process. The following delete matters because all tests of one process share
    // one keyring.
    env_.set("ALDREM_ACCOUNT_URL", account_->base_url());
    (void)delete_tokens();
  }
  // An ASSERT here only returns from this helper; the test itself goes on after a failed script.
  void script(const std::string& path, int status, const std::string& body) {
    ASSERT_TRUE(account_->script(path, status, body).ok());
  }
  void clear_requests() { ASSERT_TRUE(account_->clear_requests().ok()); }

  // Removes whatever a test stored so that later tests in the same process start with an empty
  // store; the result is dropped.
  void TearDown() override { (void)delete_tokens(); }

  // A relay token as the callback URL of the stand-in's relay page carries it.
  std::string relay_token() {
    // The start URL begins with the base URL. Stripping that prefix leaves the path and query that
    // the client requests.
    auto start = relay_start_url(account_->base_url(), "/");
    EXPECT_TRUE(start.ok());
    httplib::Client client(account_->base_url());
    auto answer = client.Get(start->substr(account_->base_url().size()));
    // The Location header of the 303 is the callback URL; callback_token takes the relay token
    // from it. Any failure yields "", which callers assert against.
    EXPECT_TRUE(answer && answer->status == 303);
    if (!answer) return {};
    return callback_token({answer->get_header_value("Location")}).value_or("");
  }

  // Builds the "value" of a successful redeem answer in which only the access token varies. The
  // 1300-character token in the failure cases makes the record too long to store.
  static std::string value_json(const std::string& access_token) {
    return json{{"access_token", access_token},
                {"refresh_token", "refresh-1"},
                {"expires_at", 4'000'000'000},
                {"user", {{"id", "answer-id"}, {"email", "bea@example.test"}}},
                {"supabase_url", "http://127.0.0.1:9"},
                {"supabase_publishable_key", "pk"}}
        .dump();
  }

  // Emplaced in SetUp from the started Result; it stays empty when the start fails.
  std::optional<test_support::StandinProcess> account_;
  test_support::ScopedEnvironment env_;
  std::shared_ptr<test_support::FakeApp> app_ = test_support::FakeApp::create();
  // Shared by every complete_relay call of one test, so CompleteRelay… counts all of them against
  // the same limit.
  RateLimitState rate_;
};

TEST_F(Redeem, SignInStoresPublishesAndThenFocuses) {
  const std::string token = relay_token();
  ASSERT_FALSE(token.empty());
  complete_sign_in(app_, token);

  auto stored = load_tokens();
  ASSERT_TRUE(stored.ok()) << stored.error().message();
  EXPECT_EQ(stored.value().provider, "relay");
  EXPECT_EQ(stored.value().supabase_url, "http://127.0.0.1:9");
  // This key is the account service's own, because this test scripts no redeem answer.
  EXPECT_EQ(stored.value().supabase_publishable_key, "standin-publishable-key");
  ASSERT_TRUE(stored.value().user_email.has_value());

  const auto held = app_->states().get<session::SessionState>().snapshot();
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->access_token, stored.value().access_token);
  EXPECT_FALSE(held->user.id.empty());  // the token's subject

  // Converting to json sorts the keys, so this comparison ignores order. The check two statements
  // below then asserts that "type" comes first in the payload as published.
  const auto status = json(app_->events().at(0).payload).dump();
  EXPECT_EQ(status, json({{"type", "Connected"},
                          {"email", *stored.value().user_email},
                          {"expires_at", stored.value().expires_at},
                          {"provider", "relay"}})
                        .dump());
  EXPECT_EQ(app_->events().at(0).payload.begin().key(), "type");
  const std::vector<std::string> timeline = {"event cloud-auth-changed", "event session-changed",
                                             "focus main"};
  // The record is stored and both events are published before the main window is focused.
  EXPECT_EQ(app_->timeline(), timeline);

  // The relay token is single-use: a second completion fails and keeps the sign-in.
  complete_sign_in(app_, token);
  // The failed second attempt leaves the stored record byte-for-byte as it was.
  EXPECT_EQ(load_tokens().value(), stored.value());
  EXPECT_TRUE(app_->states().get<session::SessionState>().snapshot().has_value());
  EXPECT_EQ(event_lines(*app_).back(),
            R"(cloud-auth-changed {"type":"Error","message":"Authentication failed: )"
            R"(Relay token is invalid or has expired"})");
}

// An earlier record is saved but never published. Each case scripts one failing redeem, and all
// four must leave that record in place.
TEST_F(Redeem, FailuresBecomeTheErrorStatusAndKeepTheEarlierSignIn) {
  const OAuthTokens earlier{.access_token = "earlier", .refresh_token = "r", .expires_at = 1};
  ASSERT_TRUE(save_tokens(earlier).ok());
  struct Case {
    int status;
    std::string body;
    std::string message;
  };
  // Long enough that storing fails with the limit named in the fourth expected message, after the
  // request itself succeeded.
  const std::string too_long(1300, 'x');
  const Case cases[] = {
      {500, R"({"ok":false,"error":{"code":"EXPIRED","message":"Relay token expired"}})",
       "Relay token expired"},
      {200, R"({"ok":false})", "redeem returned status 200 OK"},
      {502, "<html>Bad Gateway</html>", "redeem parse failed: error decoding response body"},
      {200, R"({"ok":true,"value":)" + value_json(too_long) + "}",
       "keychain store failed: Store failed: Attribute 'password encoded as UTF-16' is longer "
       "than platform limit of 2560 chars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    script(kRedeemPath, c.status, c.body);
    complete_sign_in(app_, "relay-token");
    // ordered_json keeps "type" before "message", the order of the published payload.
    nlohmann::ordered_json status = {{"type", "Error"},
                                     {"message", "Authentication failed: " + c.message}};
    EXPECT_EQ(event_lines(*app_).back(), "cloud-auth-changed " + status.dump());
  }
  // Each failure publishes exactly one cloud-auth-changed event, so the count equals the number of
  // cases.
  EXPECT_EQ(app_->events().size(), std::size(cases));  // no session-changed
  EXPECT_TRUE(app_->focused().empty());
  EXPECT_EQ(load_tokens().value(), earlier);
  EXPECT_FALSE(app_->states().get<session::SessionState>().snapshot().has_value());
}

TEST_F(Redeem, AnErrorBesideOkTrueIsIgnored) {
  script(kRedeemPath, 200,
         R"({"ok":true,"value":)" + value_json("h.eyJzdWIiOiJzdWItOSJ9.s") +
             R"(,"error":{"code":"W","message":"ignored"}})");
  // complete_relay answers its result instead of publishing an error. It uses the fixture's rate
  // state and the app's session state.
  auto answer = complete_relay(app_, rate_, app_->states().get<session::SessionState>(), "t");
  ASSERT_TRUE(answer.ok()) << answer.error();
  // The user id comes from the access token ({"sub":"sub-9"}), not from the answer's user.
  EXPECT_EQ(answer->dump(),
            R"({"access_token":"h.eyJzdWIiOiJzdWItOSJ9.s","expires_at":4000000000,"user":)"
            R"({"id":"sub-9","email":"bea@example.test","email_verified":true,"created_at":""}})");
  // Both events are published, but unlike complete_sign_in, nothing is focused.
  EXPECT_EQ(app_->events().size(), 2u);
  EXPECT_TRUE(app_->focused().empty());
}

TEST_F(Redeem, CompleteRelayAnswersFailuresPlainAndIsRateLimited) {
  script(kRedeemPath, 200, R"({"ok":true})");
  auto& sess = app_->states().get<session::SessionState>();
  // An ok answer without "value" is an error returned as plain text, and nothing is published.
  auto missing = complete_relay(app_, rate_, sess, "t");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "redeem response missing value");
  EXPECT_TRUE(app_->events().empty());

  // With the first call, these make ten calls. The eleventh is refused, provided all of them fall
  // within one second.
  for (int i = 1; i < 10; ++i) (void)complete_relay(app_, rate_, sess, "unknown");
  // Clearing first lets the empty request list below show that the refused call sent nothing.
  clear_requests();
  auto refused = complete_relay(app_, rate_, sess, "t");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "rate-limited: max 10 calls/sec for `complete_relay`");
  EXPECT_EQ(account_->requests(), json::array());
}

TEST_F(Redeem, RequestFailuresAreNamed) {
  env_.set("ALDREM_ACCOUNT_URL", "http://127.0.0.1:9");
  auto refused = redeem_relay_token("t");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("redeem request failed: ")) << refused.error();
  // An empty base URL is reported with the same request-failure prefix, not as a separate
  // configuration error.
  env_.set("ALDREM_ACCOUNT_URL", "");
  auto invalid = redeem_relay_token("t");
  ASSERT_FALSE(invalid.ok());
  EXPECT_TRUE(invalid.error().starts_with("redeem request failed: ")) << invalid.error();
}

TEST_F(Redeem, SendsTheTokenAsJson) {
  // The token contains a quote. The body below shows it escaped, so the body is serialized JSON.
  script(kRedeemPath, 200, R"({"ok":false})");
  (void)redeem_relay_token("tok\"en");
  const json requests = account_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "POST");
  EXPECT_EQ(requests[0]["headers"]["content-type"], "application/json");
  EXPECT_EQ(requests[0]["body"], R"({"token":"tok\"en"})");
}

}  // namespace
}  // namespace corvane_desktop::auth
