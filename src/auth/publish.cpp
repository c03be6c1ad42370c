/*
 * Applies a sign-in result in a fixed order: the session first, then the published status, then
 * the optional session-changed event.
 */
#include "auth/publish.hpp"

#include "auth/auth_state.hpp"
#include "auth/refresh.hpp"
#include "session/session.hpp"

namespace corvane_desktop::auth {

void publish_sign_in(const AppHandlePtr& app, session::SessionState& sess,
                     const std::optional<tokens::OAuthTokens>& record, SessionEvent event) {
  if (record) {
    session::set_session(sess, session::session_from_tokens(*record));
    // A record without an email publishes an empty one.
    publish_auth_status(app, Connected{record->user_email.value_or(""),
                                       default_provider(record->provider), record->expires_at});
  } else {
    session::clear_session(sess);
    publish_auth_status(app, Disconnected{});
  }
  if (event == SessionEvent::Send) session::emit_session_changed(app);
}

}  // namespace corvane_desktop::auth
