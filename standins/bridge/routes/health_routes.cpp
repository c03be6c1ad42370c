/*
 * Registers both health paths with one handler whose reply body, holding status, version and mode,
 * is built once at registration.
 */
#include "routes/health_routes.hpp"

namespace corvane_standins::bridge {

void add_health_routes(Routes& routes, const BridgeInfo& info) {
  const nlohmann::json data = {{"status", "ok"}, {"version", info.version}, {"mode", info.mode}};
  const auto health = [data](const Call&) { return ok_reply(data); };
  routes.add("GET", "/api/health", health);
  routes.add("GET", "/api/ai/health", health);
}

}  // namespace corvane_standins::bridge
