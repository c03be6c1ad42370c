/*
 * Turns a sign-in status into tagged JSON and publishes it. The status is stored in AuthState
 * first, then sent as the cloud-auth-changed event.
 */
#include "auth/auth_state.hpp"

namespace corvane_desktop::auth {

nlohmann::ordered_json cloud_auth_status_json(const CloudAuthStatus& status) {
  nlohmann::ordered_json out;
  struct Visitor {
    nlohmann::ordered_json& out;
    void operator()(const Disconnected&) { out["type"] = "Disconnected"; }
    void operator()(const Connecting&) { out["type"] = "Connecting"; }
    void operator()(const Connected& c) {
      out["type"] = "Connected";
      out["email"] = c.email;
      out["provider"] = c.provider;
      out["expires_at"] = c.expires_at;
    }
    void operator()(const AuthError& e) {
      // The error alternative is tagged "Error", not by its type's name.
      out["type"] = "Error";
      out["message"] = e.message;
    }
  };
  std::visit(Visitor{out}, status);
  return out;
}

void emit_auth_status(const AppHandlePtr& app, const CloudAuthStatus& status) {
  app->emit("cloud-auth-changed", cloud_auth_status_json(status));
}

void publish_auth_status(const AppHandlePtr& app, CloudAuthStatus status) {
  // Because the state is stored before the event is emitted, a listener that reads the state on
  // the event already sees the new status.
  app->states().get<AuthState>().set_status(status);
  emit_auth_status(app, status);
}

}  // namespace corvane_desktop::auth
