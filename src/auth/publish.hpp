#pragma once
// The one place a change of sign-in reaches the session, the status and the page.
#include <optional>

#include "app/app_handle.hpp"
#include "session/session_state.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {

// Whether `session-changed` follows the status.
enum class SessionEvent { Send, Skip };

// Sets `sess` from `record` (none: clears it), writes the matching status (Connected or
// Disconnected) into `AuthState` with `cloud-auth-changed`, then sends `session-changed` if asked.
void publish_sign_in(const AppHandlePtr& app, session::SessionState& sess,
                     const std::optional<tokens::OAuthTokens>& record, SessionEvent event);

}  // namespace corvane_desktop::auth
