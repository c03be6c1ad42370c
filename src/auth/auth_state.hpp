#pragma once
// The sign-in status published to the front end.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "app/app_handle.hpp"
#include "base/locked.hpp"

namespace corvane_desktop::auth {

struct Disconnected {};
struct Connecting {};
struct Connected {
  std::string email;
  std::string provider;
  std::int64_t expires_at = 0;
};
struct AuthError {
  std::string message;
};
using CloudAuthStatus = std::variant<Disconnected, Connecting, Connected, AuthError>;

// Compact JSON tagged by `type`, the variant's fields following in order.
nlohmann::ordered_json cloud_auth_status_json(const CloudAuthStatus& status);

class AuthState {
 public:
  CloudAuthStatus status() const { return status_.get(); }
  void set_status(CloudAuthStatus status) { status_.set(std::move(status)); }

 private:
  corvane_base::Locked<CloudAuthStatus> status_{Disconnected{}};
};

// `cloud-auth-changed` with the status; a failed emit is ignored by every caller.
void emit_auth_status(const AppHandlePtr& app, const CloudAuthStatus& status);
// Writes the status into the application's `AuthState`, then emits `cloud-auth-changed`.
void publish_auth_status(const AppHandlePtr& app, CloudAuthStatus status);

}  // namespace corvane_desktop::auth
