#pragma once
// The browser sign-in: opening the account service's relay page, picking the relay token out of
// the callback URL, and redeeming it for the user's tokens.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_handle.hpp"
#include "app/result.hpp"
#include "auth/session_state.hpp"
#include "commands/rate_limit.hpp"

namespace corvane_desktop::relay {

inline constexpr std::string_view kCallbackScheme = "aldrem-corvane";

// `ALDREM_ACCOUNT_URL` when set and valid UTF-8 (also when empty), else the built-in base.
std::string account_base_url();

// The relay start page with `scheme`, `redirect` and `next` appended, or
// "Invalid account URL: {}".
Result<std::string> relay_start_url(std::string_view base_url, std::string_view next_path);
Status start_relay(commands::RateLimitState& rate, std::optional<std::string> redirect_after);

// The relay token of the first callback URL among `urls`, when it carries a non-empty one.
std::optional<std::string> callback_token(const std::vector<std::string>& urls);
// The listener for opened URLs: starts `complete_sign_in` for a callback's token.
void handle_auth_callback(AppHandlePtr app, std::vector<std::string> urls);

struct RelayUser {
  std::string id;
  std::string email;
  bool email_verified = false;
  std::string created_at;
};

struct RelayRedeemValue {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_at = 0;
  RelayUser user;
  std::string supabase_url;
  std::string supabase_publishable_key;
};

// Reads the redeem endpoint's answer; `status` only fills "redeem returned status {}".
Result<RelayRedeemValue> read_redeem_answer(long status, std::string_view body);
Result<RelayRedeemValue> redeem_relay_token(const std::string& token);

// Redeem, store, publish; on success the main window comes to the front, on failure the status
// becomes "Authentication failed: {}".
void complete_sign_in(const AppHandlePtr& app, const std::string& token);
// The session snapshot object of the new session.
Result<nlohmann::ordered_json> complete_relay(const AppHandlePtr& app,
                                              commands::RateLimitState& rate,
                                              session::SessionState& sess, std::string token);

}  // namespace corvane_desktop::relay
