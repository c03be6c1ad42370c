/*
 * Starts the browser sign-in and picks up its callback. relay_start_url builds the account
 * service's relay start address with form-encoded scheme, redirect and next parameters.
 * start_relay checks the rate limit and then opens that address with the system opener. For opened
 * URLs, handle_auth_callback extracts the token with callback_token and runs complete_sign_in on a
 * spawned task, so the listener does not wait for the redeem.
 */
#include "auth/relay.hpp"

#include "auth/redeem.hpp"
#include "config/app_config.hpp"
#include "platform/environment.hpp"
#include "platform/opener.hpp"
#include "runtime/runtime.hpp"
#include "url/url.hpp"

namespace corvane_desktop::auth {
namespace {

constexpr std::string_view kDefaultNextPath = "/";

std::string callback_address() { return std::string(config::kCallbackScheme) + "://auth/callback"; }

bool is_callback(const url::Url& url) {
  // The scheme must be exactly "aldrem" or start with "aldrem-". The host must serialize to
  // "auth", and the path only has to begin with "/callback".
  const bool scheme_matches = url.scheme == "aldrem" || url.scheme.starts_with("aldrem-");
  return scheme_matches && url.host_value.has_value() &&
         url::serialize_host(*url.host_value) == "auth" && url.pathname().starts_with("/callback");
}

}  // namespace

std::string account_base_url() {
  return platform::unicode_env("ALDREM_ACCOUNT_URL")
      .value_or(std::string(config::kAccountServiceBaseUrl));
}

Result<std::string> relay_start_url(std::string_view base_url, std::string_view next_path) {
  auto start = url::parse(std::string(base_url) + "/auth/relay/start");
  if (!start) return Error{"Invalid account URL: " + start.error()};
  const std::string pairs = url::form_urlencode({{"scheme", std::string(config::kCallbackScheme)},
                                                 {"redirect", callback_address()},
                                                 {"next", std::string(next_path)}});
  // A query already in the base is kept. For example, "?a=1" becomes "a=1&scheme=…".
  std::string query = start->query && !start->query->empty() ? *start->query + "&" + pairs : pairs;
  start->query = std::move(query);
  return start->href();
}

Status start_relay(RateLimitState& rate, std::optional<std::string> redirect_after) {
  if (auto allowed = check_rate_limit(rate, "start_relay"); !allowed) return allowed;
  // Without a redirect target the user is sent to "/" after sign-in.
  const std::string next = redirect_after.value_or(std::string(kDefaultNextPath));
  auto start_url = relay_start_url(account_base_url(), next);
  if (!start_url) return Error{start_url.error()};
  if (auto opened = platform::open_with_system(*start_url); !opened) {
    // The address goes with the failure so the user can open it by hand.
    return Error{"Failed to open browser: " + opened.error() +
                 ". Open this address to sign in: " + *start_url};
  }
  return {};
}

std::optional<std::string> callback_token(const std::vector<std::string>& urls) {
  std::vector<url::Url> parsed;
  for (const auto& text : urls) {
    auto url = url::parse(text);
    // One unparsable URL drops the whole batch, even when another URL in it is a valid callback.
    if (!url) return std::nullopt;
    parsed.push_back(std::move(*url));
  }
  for (const auto& url : parsed) {
    // Only the first callback URL counts. Its first "token" pair decides: an empty value or no
    // token at all gives nullopt, and later callbacks are not examined.
    if (!is_callback(url)) continue;
    for (const auto& [key, value] : url::query_pairs(url)) {
      if (key != "token") continue;
      if (value.empty()) return std::nullopt;
      return value;
    }
    return std::nullopt;
  }
  return std::nullopt;
}

void handle_auth_callback(AppHandlePtr app, std::vector<std::string> urls) {
  auto token = callback_token(urls);
  if (!token) return;
  // The app handle and the token are moved into the task, so both live until complete_sign_in
  // returns.
  runtime::spawn(
      [app = std::move(app), token = std::move(*token)] { complete_sign_in(app, token); });
}

}  // namespace corvane_desktop::auth
