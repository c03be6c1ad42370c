#pragma once
// Redeeming a relay token at the account service and completing the sign-in with its answer.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/rate_limit.hpp"
#include "errors/result.hpp"
#include "session/session_state.hpp"

namespace corvane_desktop::auth {

struct RelayRedeemValue {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_at = 0;
  session::SessionUser user;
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
Result<nlohmann::ordered_json> complete_relay(const AppHandlePtr& app, RateLimitState& rate,
                                              session::SessionState& sess, std::string token);

}  // namespace corvane_desktop::auth
