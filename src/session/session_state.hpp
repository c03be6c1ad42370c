/*
 * Holds the signed-in session snapshot behind a lock; it is copied out on read and replaced whole
 * on write.
 */
#pragma once
// The signed-in user's session, answered by `get_session`.
#include <cstdint>
#include <optional>
#include <string>

#include "base/locked.hpp"

namespace corvane_desktop::session {

struct SessionUser {
  std::string id;
  std::string email;
  bool email_verified = false;
  std::string created_at;
};

struct SessionSnapshot {
  std::string access_token;
  // Expiry in Unix seconds; get_session compares it with the current time.
  std::int64_t expires_at = 0;
  SessionUser user;
};

class SessionState {
 public:
  // Returns by value, so a caller's copy cannot change under it when another thread sets a new
  // snapshot.
  std::optional<SessionSnapshot> snapshot() const { return snapshot_.get(); }
  void set(std::optional<SessionSnapshot> snapshot) { snapshot_.set(std::move(snapshot)); }

 private:
  corvane_base::Locked<std::optional<SessionSnapshot>> snapshot_;
};

}  // namespace corvane_desktop::session
