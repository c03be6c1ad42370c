// Command bodies not yet part of this build: each answers that it is not available.
#include "auth/relay.hpp"
#include "auth/session.hpp"

namespace corvane_desktop {
namespace {

Error unbuilt(const char* command) {
  return Error{std::string("`") + command + "` is not available in this build"};
}

}  // namespace

namespace session {
Result<nlohmann::ordered_json> get_session(commands::RateLimitState&, SessionState&) {
  return unbuilt("get_session");
}
Status sign_out(const AppHandlePtr&, commands::RateLimitState&, SessionState&) {
  return unbuilt("sign_out");
}
}  // namespace session

namespace relay {
Status start_relay(commands::RateLimitState&, std::optional<std::string>) {
  return unbuilt("start_relay");
}
Result<nlohmann::ordered_json> complete_relay(const AppHandlePtr&, commands::RateLimitState&,
                                              session::SessionState&, std::string) {
  return unbuilt("complete_relay");
}
}  // namespace relay

}  // namespace corvane_desktop
