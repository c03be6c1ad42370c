#pragma once
// The signed-in user's session, answered by `get_session`.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace corvane_desktop::session {

struct SessionUser {
  std::string id;
  std::string email;
  bool email_verified = false;
  std::string created_at;
};

struct SessionSnapshot {
  std::string access_token;
  std::int64_t expires_at = 0;
  SessionUser user;
};

class SessionState {
 public:
  std::optional<SessionSnapshot> snapshot() const {
    std::lock_guard lock(mutex_);
    return snapshot_;
  }
  void set(std::optional<SessionSnapshot> snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<SessionSnapshot> snapshot_;
};

}  // namespace corvane_desktop::session
