#pragma once
// GET "/api/health" (the supervisor's readiness probe) and GET "/api/ai/health" (the probe of
// a Bridge found through its discovery record).
#include <string>

#include "routes/routes.hpp"

namespace corvane_standins::bridge {

struct BridgeInfo {
  std::string version;
  std::string mode;  // ALDREM_BRIDGE_REGISTRY_MODE, "standalone" when unset
};

void add_health_routes(Routes& routes, const BridgeInfo& info);

}  // namespace corvane_standins::bridge
