/*
 * Builds session snapshots from stored OAuth tokens. get_session answers from the cached snapshot
 * while it is valid; otherwise it reads the token store and refreshes or clears the cache to
 * match.
 */
#include "session/session.hpp"

#include "tokens/clock.hpp"
#include "tokens/jwt.hpp"

namespace corvane_desktop::session {

SessionSnapshot session_from_tokens(const tokens::OAuthTokens& tokens) {
  return SessionSnapshot{
      .access_token = tokens.access_token,
      .expires_at = tokens.expires_at,
      .user = SessionUser{.id = tokens::jwt_subject(tokens.access_token).value_or(""),
                          .email = tokens.user_email.value_or(""),
                          .email_verified = true,
                          .created_at = ""},
  };
}

nlohmann::ordered_json serialize_session_snapshot(const SessionSnapshot& snapshot) {
  nlohmann::ordered_json user;
  user["id"] = snapshot.user.id;
  user["email"] = snapshot.user.email;
  user["email_verified"] = snapshot.user.email_verified;
  user["created_at"] = snapshot.user.created_at;
  nlohmann::ordered_json out;
  out["access_token"] = snapshot.access_token;
  out["expires_at"] = snapshot.expires_at;
  out["user"] = std::move(user);
  return out;
}

void set_session(SessionState& sess, SessionSnapshot snapshot) { sess.set(std::move(snapshot)); }
void clear_session(SessionState& sess) { sess.set(std::nullopt); }

void emit_session_changed(const AppHandlePtr& app) { app->emit("session-changed", nullptr); }

Result<nlohmann::ordered_json> get_session(RateLimitState& rate, SessionState& sess) {
  // A refused rate check returns its error before any token is read.
  if (auto allowed = check_rate_limit(rate, "get_session"); !allowed) {
    return Error{allowed.error()};
  }
  // expires_at is in Unix seconds; a snapshot that expires exactly now counts as expired and falls
  // through to the store.
  if (auto held = sess.snapshot(); held && tokens::now_unix_seconds() < held->expires_at) {
    return serialize_session_snapshot(*held);
  }
  auto stored = tokens::load_tokens();
  // A failed load and an expired stored token are handled alike: the cache is cleared and null is
  // returned, so a load error never reaches the caller.
  if (!stored || tokens::now_unix_seconds() >= stored.value().expires_at) {
    clear_session(sess);
    return nlohmann::ordered_json(nullptr);
  }
  auto snapshot = session_from_tokens(stored.value());
  set_session(sess, snapshot);
  return serialize_session_snapshot(snapshot);
}

}  // namespace corvane_desktop::session
