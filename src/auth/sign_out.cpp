#include "auth/sign_out.hpp"

#include "auth/auth_state.hpp"
#include "auth/token_store.hpp"
#include "session/session.hpp"

namespace corvane_desktop::auth {

Status sign_out(const AppHandlePtr& app, commands::RateLimitState& rate,
                session::SessionState& sess) {
  if (auto allowed = commands::check_rate_limit(rate, "sign_out"); !allowed) return allowed;
  session::clear_session(sess);
  (void)delete_tokens();
  publish_auth_status(app, Disconnected{});
  session::emit_session_changed(app);
  return {};
}

}  // namespace corvane_desktop::auth
