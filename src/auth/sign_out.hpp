#pragma once
// The command `sign_out`: ends the session, removes the stored tokens and publishes Disconnected.
#include "app/app_handle.hpp"
#include "app/rate_limit.hpp"
#include "errors/result.hpp"
#include "session/session_state.hpp"

namespace corvane_desktop::auth {

Status sign_out(const AppHandlePtr& app, RateLimitState& rate, session::SessionState& sess);

}  // namespace corvane_desktop::auth
