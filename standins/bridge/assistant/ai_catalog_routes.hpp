#pragma once
// What the copilot reads of the assistant's set-up: GET "/api/ai/config?product=Corvane" (the
// capability and agent mode under the current policy, the active provider and its model), GET
// "/api/ai/playbooks?product=corvane" (the first-party playbooks) and GET
// "/api/ai/models/status" (the local models). The test control POST "/control/ai/catalog"
// {capable?, agentMode?, playbooks?, models?} changes what they answer (see `CatalogState`).
#include <mutex>
#include <optional>
#include <string>

#include "assistant/ai_policy.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// How the three reads answer; one lock guards it.
struct CatalogState {
  std::mutex mutex;
  bool capable = true;             // agentCapability.capable
  std::optional<bool> agent_mode;  // agentMode.agentModeAvailable; nullopt: from the ceiling
  std::string playbooks = "seed";  // "seed", "no-c0" (its bands without "C0"), "none", "fail"
  std::string models = "pulled";   // "pulled", "none" (no model pulled), "fail"
};

// `catalog` must outlive the routes.
void add_ai_catalog_routes(Routes& routes, PolicySource policy, CatalogState& catalog);

}  // namespace corvane_standins::bridge
