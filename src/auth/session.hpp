#pragma once
// The session and the sign-in status: building a session from the stored tokens, their JSON
// forms and events, and the commands `get_session` and `sign_out`.
#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/result.hpp"
#include "auth/auth_state.hpp"
#include "auth/session_state.hpp"
#include "auth/token_store.hpp"
#include "commands/rate_limit.hpp"

namespace corvane_desktop::auth {

SessionSnapshot session_from_tokens(const OAuthTokens& tokens);
nlohmann::ordered_json serialize_session_snapshot(const SessionSnapshot& snapshot);

void set_session(SessionState& sess, SessionSnapshot snapshot);
void clear_session(SessionState& sess);

// Events; a failed emit is ignored by every caller.
void emit_auth_status(const AppHandlePtr& app, const CloudAuthStatus& status);
void emit_session_changed(const AppHandlePtr& app);

// Writes the status into the application's `AuthState`, then emits `cloud-auth-changed`.
void publish_auth_status(const AppHandlePtr& app, CloudAuthStatus status);

// Null when signed out, else the session snapshot object.
Result<nlohmann::ordered_json> get_session(commands::RateLimitState& rate, SessionState& sess);
Status sign_out(const AppHandlePtr& app, commands::RateLimitState& rate, SessionState& sess);

}  // namespace corvane_desktop::auth
