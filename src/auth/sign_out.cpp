#include "auth/sign_out.hpp"

#include "auth/publish.hpp"
#include "session/session.hpp"
#include "tokens/token_store.hpp"

namespace corvane_desktop::auth {

Status sign_out(const AppHandlePtr& app, RateLimitState& rate, session::SessionState& sess) {
  if (auto allowed = check_rate_limit(rate, "sign_out"); !allowed) return allowed;
  // The session goes first, so that nothing reads it while the keyring is slow to answer.
  session::clear_session(sess);
  (void)tokens::delete_tokens();
  publish_sign_in(app, sess, std::nullopt, SessionEvent::Send);
  return {};
}

}  // namespace corvane_desktop::auth
