#pragma once
// The session commands: the signed-in user's snapshot and the sign-out.
#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/result.hpp"
#include "auth/session_state.hpp"
#include "commands/rate_limit.hpp"

namespace corvane_desktop::session {

// Null when signed out, else the session snapshot object.
Result<nlohmann::ordered_json> get_session(commands::RateLimitState& rate, SessionState& sess);
Status sign_out(const AppHandlePtr& app, commands::RateLimitState& rate, SessionState& sess);

}  // namespace corvane_desktop::session
