#pragma once
// The session: building it from the stored tokens, its JSON form, writing it, its event and the
// command `get_session`.
#include <nlohmann/json.hpp>

#include "app/app_handle.hpp"
#include "app/rate_limit.hpp"
#include "errors/result.hpp"
#include "session/session_state.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::session {

SessionSnapshot session_from_tokens(const tokens::OAuthTokens& tokens);
nlohmann::ordered_json serialize_session_snapshot(const SessionSnapshot& snapshot);

void set_session(SessionState& sess, SessionSnapshot snapshot);
void clear_session(SessionState& sess);

// `session-changed`; a failed emit is ignored by every caller.
void emit_session_changed(const AppHandlePtr& app);

// Null when signed out, else the session snapshot object.
Result<nlohmann::ordered_json> get_session(RateLimitState& rate, SessionState& sess);

}  // namespace corvane_desktop::session
