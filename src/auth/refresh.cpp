/*
 * Refreshes the stored sign-in through the authentication service's refresh-token grant and
 * publishes the outcome. refresh_tokens takes the base URL and key from the stored record or the
 * environment, posts the refresh token, checks the status and fields of the answer, and saves the
 * new record before handing it back. restore_session runs at start-up: a record that has not
 * expired is published with SessionEvent::Skip, and an expired one is either refreshed and
 * published with SessionEvent::Send or deleted. refresh_loop calls refresh_check once per period;
 * the session is cleared only when the refresh fails after the token has already expired.
 */
#include "auth/refresh.hpp"

#include <nlohmann/json.hpp>

#include "auth/auth_state.hpp"
#include "auth/publish.hpp"
#include "json/read.hpp"
#include "net/http_post.hpp"
#include "platform/environment.hpp"
#include "runtime/runtime.hpp"
#include "session/session.hpp"
#include "tokens/clock.hpp"

namespace corvane_desktop::auth {
namespace {

using nlohmann::json;

// The stored value when present and not empty, else the first variable that is set.
std::optional<std::string> setting(const std::optional<std::string>& stored,
                                   std::initializer_list<const char*> variables) {
  // An empty stored value counts as absent, so a record saved with "" still falls back to the
  // environment.
  if (stored && !stored->empty()) return stored;
  for (const char* variable : variables) {
    // Variables are tried in the order given and the first one set wins, so the publishable key is
    // preferred over the anon key.
    if (auto value = platform::unicode_env(variable)) return value;
  }
  return std::nullopt;
}

// The answer is outside input: members are read through pointers that are null for another
// type, never through accessors that throw.
std::optional<std::string> string_field(const json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end()) return std::nullopt;
  const auto* text = found->get_ptr<const std::string*>();
  // A member of another type, such as a number, gives nullopt just like a missing key does.
  return text != nullptr ? std::optional<std::string>(*text) : std::nullopt;
}

// Seconds of validity from expires_in. A missing value, a float, or an unsigned value above
// INT64_MAX gives kDefaultLifetimeSeconds. For example, 7200 gives 7200 and 3600.5 gives 3600.
std::int64_t lifetime(const json& answer) {
  const auto found = answer.find("expires_in");
  if (found == answer.end()) return kDefaultLifetimeSeconds;
  if (const auto* value = found->get_ptr<const json::number_unsigned_t*>()) {
    return *value <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(*value)
                                                           : kDefaultLifetimeSeconds;
  }
  // The parser stores only negative integers as number_integer, so such a value comes back
  // negative and yields an expires_at in the past.
  if (const auto* value = found->get_ptr<const json::number_integer_t*>()) return *value;
  return kDefaultLifetimeSeconds;
}

}  // namespace

std::string default_provider(const std::optional<std::string>& provider) {
  // Only a missing provider becomes "relay"; an empty string stays empty.
  return provider.value_or("relay");
}

Result<tokens::OAuthTokens> refresh_tokens(const tokens::OAuthTokens& stored) {
  const auto base_url = setting(stored.supabase_url, {"NEXT_PUBLIC_SUPABASE_URL"});
  // The key is looked up only once a base URL has been found.
  const auto key =
      base_url ? setting(stored.supabase_publishable_key,
                         {"NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY", "NEXT_PUBLIC_SUPABASE_ANON_KEY"})
               : std::nullopt;
  if (!base_url || !key) return Error{"Auth refresh configuration missing; sign in again"};

  // Dumping with replace turns invalid UTF-8 in the refresh token into U+FFFD instead of throwing.
  net::PostRequest request{
      .url = *base_url + "/auth/v1/token?grant_type=refresh_token",
      .headers = {{"apikey", *key}, {"content-type", "application/json"}},
      .body = json{{"refresh_token", stored.refresh_token}}.dump(-1, ' ', false,
                                                                 json::error_handler_t::replace),
      .time_limit = kRefreshTimeLimit,
  };
  auto answer = net::post(request);
  if (!answer) return Error{"Refresh request failed: " + answer.error()};
  // Any status outside 200 to 299 is a failure, including redirects.
  if (answer->status < 200 || answer->status > 299) {
    return Error{"Refresh returned status " + net::status_text(answer->status)};
  }
  if (answer->body_error) return Error{"Failed to parse refresh response: " + *answer->body_error};
  const auto parsed = json_read::parse(answer->body);
  if (!parsed) return Error{"Failed to parse refresh response: error decoding response body"};
  const json& body = *parsed;
  // A body that is not an object, such as an array, is reported as having no access_token. The
  // checks after this line only ever see an object.
  const auto access_token = body.is_object() ? string_field(body, "access_token") : std::nullopt;
  if (!access_token) return Error{"No access_token in refresh response"};
  const auto refresh_token = string_field(body, "refresh_token");
  if (!refresh_token) return Error{"No refresh_token in refresh response"};

  // Email and provider are carried over. URL and key record the values actually used, so values
  // taken from the environment get stored.
  tokens::OAuthTokens refreshed{
      .access_token = *access_token,
      .refresh_token = *refresh_token,
      .expires_at = tokens::now_plus(lifetime(body)),
      .user_email = stored.user_email,
      .provider = stored.provider,
      .supabase_url = base_url,
      .supabase_publishable_key = key,
  };
  // The refreshed record is returned only after it has been saved.
  if (auto saved = tokens::save_tokens(refreshed); !saved) {
    return Error{"Failed to store refreshed tokens: " + saved.error().message()};
  }
  return refreshed;
}

void restore_session(const AppHandlePtr& app) {
  auto stored = tokens::load_tokens();
  if (!stored) return;
  const auto& record = stored.value();
  // A record that is still valid is published as it stands, without a refresh.
  if (tokens::now_unix_seconds() < record.expires_at) {
    publish_sign_in(app, app->states().get<session::SessionState>(), record, SessionEvent::Skip);
    return;
  }
  auto refreshed = refresh_tokens(record);
  // A failed refresh at start-up deletes the stored tokens and ignores whether the delete
  // succeeded, so the user starts signed out.
  if (!refreshed) {
    (void)tokens::delete_tokens();
    return;
  }
  publish_sign_in(app, app->states().get<session::SessionState>(), *refreshed, SessionEvent::Send);
}

void refresh_check(const AppHandlePtr& app) {
  auto stored = tokens::load_tokens();
  if (!stored) return;
  const std::int64_t time_left = tokens::seconds_until(stored.value().expires_at);
  // With 301 seconds left nothing happens; with 300 or fewer a refresh is attempted.
  if (time_left > kRefreshThresholdSeconds) return;
  auto refreshed = refresh_tokens(stored.value());
  if (refreshed) {
    publish_sign_in(app, app->states().get<session::SessionState>(), *refreshed,
                    SessionEvent::Send);
    return;
  }
  // The refresh failed but the token is still valid. For example, with 120 seconds left the
  // session stays and the refresh is retried at the next check, 60 seconds later.
  if (time_left > 0) return;
  // Only after expiry and a failed refresh does the session end, and listeners are then told both
  // the status and the change.
  session::clear_session(app->states().get<session::SessionState>());
  publish_auth_status(app, AuthError{"Session expired — sign in again"});
  session::emit_session_changed(app);
}

void refresh_loop(const AppHandlePtr& app) {
  for (;;) {
    // The first check comes one full period after start, and the loop never returns.
    runtime::sleep_for(kCheckPeriod);
    refresh_check(app);
  }
}

}  // namespace corvane_desktop::auth
