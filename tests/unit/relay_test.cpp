/*
 * Tests three steps of browser sign-in. relay_start_url builds the account service's start
 * address. start_relay takes the base from ALDREM_ACCOUNT_URL, is rate-limited, and hands the
 * address to the platform opener. callback_token pulls the token from callback URLs passed at
 * launch. The StartRelay fixture swaps the opener seam for a recorder and restores it in TearDown,
 * while env_ scopes environment changes. The last tests tie the redirect given to the start page
 * to deep_link_urls and callback_token.
 */
#include "auth/relay.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/deep_link.hpp"
#include "platform/opener.hpp"
#include "test_env.hpp"
#include "url/url.hpp"

namespace corvane_desktop::auth {
namespace {

// Fixed start of every query: scheme, the form-encoded redirect, then the next key whose value
// each case appends.
constexpr const char* kQueryTail =
    "scheme=aldrem-corvane&redirect=aldrem-corvane%3A%2F%2Fauth%2Fcallback&next=";

TEST(RelayStartUrl, AppendsTheThreePairsFormEncoded) {
  struct Case {
    const char* base;
    const char* next;
    const char* url;
  };
  const std::string tail = kQueryTail;
  // next is form-encoded: "/" becomes %2F, a space becomes +, and é becomes its UTF-8 bytes
  // %C3%A9. "*-._" stay, but "~" becomes %7E. A trailing slash on the base is kept, which gives
  // "//". An empty next leaves "next=" bare.
  const Case cases[] = {
      {"https://account.example", "/", "https://account.example/auth/relay/start?%s%%2F"},
      {"https://account.example", "/settings?tab=a b",
       "https://account.example/auth/relay/start?%s%%2Fsettings%%3Ftab%%3Da+b"},
      {"https://account.example", "", "https://account.example/auth/relay/start?%s"},
      {"https://account.example/", "/", "https://account.example//auth/relay/start?%s%%2F"},
      {"http://127.0.0.1:8080", "é*-._~",
       "http://127.0.0.1:8080/auth/relay/start?%s%%C3%%A9*-._%%7E"},
  };
  for (const auto& c : cases) {
    char expected[512];
    // Each case's url is a printf template: %s takes the tail and %% stands for a literal percent
    // sign.
    std::snprintf(expected, sizeof expected, c.url, kQueryTail);
    auto url = relay_start_url(c.base, c.next);
    ASSERT_TRUE(url.ok()) << c.base << ": " << url.error();
    EXPECT_EQ(*url, expected) << c.base << " " << c.next;
  }
}

TEST(RelayStartUrl, KeepsAQueryOfTheBase) {
  auto url = relay_start_url("https://account.example/?x=1", "/");
  ASSERT_TRUE(url.ok());
  // The path is appended textually after the base's query, so the query marker already present
  // turns the separator into "&".
  EXPECT_EQ(*url,
            std::string("https://account.example/?x=1/auth/relay/start&") + kQueryTail + "%2F");
}

TEST(RelayStartUrl, RefusesABaseThatIsNoAbsoluteUrl) {
  for (const char* base : {"", "account.example", "http://[::1"}) {
    auto url = relay_start_url(base, "/");
    ASSERT_FALSE(url.ok()) << base;
    // The prefix must be followed by a non-empty reason.
    EXPECT_TRUE(url.error().starts_with("Invalid account URL: ")) << url.error();
    EXPECT_GT(url.error().size(), std::string("Invalid account URL: ").size());
  }
}

// The opener records instead of starting a browser.
class StartRelay : public ::testing::Test {
 protected:
  // The target is recorded before the failure is decided, so failed opens still appear in opened_.
  void SetUp() override {
    platform::set_opener_seams_for_tests({.open = [this](const std::string& target) -> Status {
      opened_.push_back(target);
      if (opener_failure_) return Error{*opener_failure_};
      return {};
    }});
  }
  void TearDown() override { platform::set_opener_seams_for_tests({}); }

  test_support::ScopedEnvironment env_;
  RateLimitState rate_;
  std::vector<std::string> opened_;
  std::optional<std::string> opener_failure_;
};

TEST_F(StartRelay, OpensTheRelayPageOfTheConfiguredAccountService) {
  env_.unset("ALDREM_ACCOUNT_URL");
  // With the variable unset, a default account host is used. A missing next is sent as "/".
  ASSERT_TRUE(start_relay(rate_, std::nullopt).ok());
  env_.set("ALDREM_ACCOUNT_URL", "http://127.0.0.1:1234");
  ASSERT_TRUE(start_relay(rate_, std::string("/generate")).ok());
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0],
            std::string("https://account.aldremhq.com/auth/relay/start?") + kQueryTail + "%2F");
  EXPECT_EQ(opened_[1],
            std::string("http://127.0.0.1:1234/auth/relay/start?") + kQueryTail + "%2Fgenerate");
}

TEST_F(StartRelay, ReportsEachFailureAndOpensNothingWhenRefused) {
  // An empty value is not treated as unset. It is refused as an invalid URL, and nothing is
  // opened.
  env_.set("ALDREM_ACCOUNT_URL", "");
  auto invalid = start_relay(rate_, std::nullopt);
  ASSERT_FALSE(invalid.ok());
  EXPECT_TRUE(invalid.error().starts_with("Invalid account URL: "));
  EXPECT_TRUE(opened_.empty());

  env_.set("ALDREM_ACCOUNT_URL", "http://127.0.0.1:1234");
  opener_failure_ = "no handler";
  auto failed = start_relay(rate_, std::nullopt);
  ASSERT_FALSE(failed.ok());
  // The failure text repeats the full address so the user can open it by hand.
  EXPECT_EQ(failed.error(),
            std::string("Failed to open browser: no handler. Open this address to sign in: "
                        "http://127.0.0.1:1234/auth/relay/start?") +
                kQueryTail + "%2F");

  opener_failure_.reset();
  // A state with no earlier calls makes the ten admitted calls exact.
  RateLimitState fresh;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(start_relay(fresh, std::nullopt).ok());
  const auto opened_before = opened_.size();
  auto refused = start_relay(fresh, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "rate-limited: max 10 calls/sec for `start_relay`");
  // The refusal comes before the opener, so nothing new is recorded.
  EXPECT_EQ(opened_.size(), opened_before);
}

// The browser comes back through the address the start page was given: a launch with it must
// reach the callback listener and yield the token.
TEST(CallbackToken, TheAddressGivenToTheStartPageComesBackAsADeepLink) {
  auto start = relay_start_url("https://account.example", "/");
  ASSERT_TRUE(start.ok()) << start.error();
  auto parsed = url::parse(*start);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  std::map<std::string, std::string> pairs;
  for (const auto& [key, value] : url::query_pairs(*parsed)) pairs.emplace(key, value);
  // query_pairs returns decoded values, so redirect is a usable URL to append a token to.
  const std::string callback = pairs["redirect"] + "?token=t";
  EXPECT_EQ(url::parse(callback)->scheme, pairs["scheme"]);
  // Launch arguments that are not URLs, like the flag, are dropped.
  EXPECT_EQ(deep_link_urls({"--flag", callback}), std::vector<std::string>{callback});
  EXPECT_EQ(callback_token({callback}), "t");
}

TEST(CallbackToken, TakesTheFirstCallbackUrlAndItsFirstTokenPair) {
  struct Case {
    std::vector<std::string> urls;
    std::optional<std::string> token;
  };
  // The scheme is matched case-insensitively and accepts the variants shown, but host "auth" is
  // case-sensitive and the path only needs to begin with "/callback". Only the first token pair
  // decides: an empty one gives nothing even if a later one is set. "+" decodes to a space and %2B
  // to "+", and a bad escape becomes U+FFFD. A non-callback URL is skipped, but an unparseable one
  // or a first callback without a token ends the search empty.
  const Case cases[] = {
      {{"aldrem-corvane://auth/callback?token=abc"}, "abc"},
      {{"aldrem://auth/callback?token=abc"}, "abc"},
      {{"aldrem-x://auth/callback?token=abc"}, "abc"},
      {{"ALDREM-CORVANE://auth/callback?token=abc"}, "abc"},
      {{"aldremx://auth/callback?token=abc"}, std::nullopt},
      {{"aldrem-corvane://AUTH/callback?token=abc"}, std::nullopt},
      {{"aldrem-corvane://auth/callbacks?token=abc"}, "abc"},
      {{"aldrem-corvane://auth/callback/more?token=abc"}, "abc"},
      {{"aldrem-corvane://auth/login?token=abc"}, std::nullopt},
      {{"aldrem-corvane:auth/callback?token=abc"}, std::nullopt},  // no host
      {{"https://auth/callback?token=abc"}, std::nullopt},
      {{"aldrem-corvane://auth/callback?token=&token=abc"}, std::nullopt},
      {{"aldrem-corvane://auth/callback?a=1&&token=x%2By"}, "x+y"},
      {{"aldrem-corvane://auth/callback?token=a+b"}, "a b"},
      {{"aldrem-corvane://auth/callback?token"}, std::nullopt},
      {{"aldrem-corvane://auth/callback?token=%FF"}, "\xEF\xBF\xBD"},
      {{"aldrem-corvane://auth/callback"}, std::nullopt},
      {{"aldrem-corvane://auth/callback?tokens=abc"}, std::nullopt},
      {{"https://example.com/", "aldrem-corvane://auth/callback?token=abc"}, "abc"},
      {{"aldrem-corvane://auth/callback?token=", "aldrem-corvane://auth/callback?token=abc"},
       std::nullopt},
      {{"aldrem-corvane://auth/callback?token=one", "aldrem-corvane://auth/callback?token=two"},
       "one"},
      {{"not a url", "aldrem-corvane://auth/callback?token=abc"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(callback_token(c.urls), c.token) << (c.urls.empty() ? "(none)" : c.urls.back());
  }
}

}  // namespace
}  // namespace corvane_desktop::auth
