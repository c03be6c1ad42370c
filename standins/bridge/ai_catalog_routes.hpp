#pragma once
// What the copilot reads of the assistant's set-up: GET "/api/ai/config?product=Corvane" (the
// capability and agent mode under the current policy, the active provider and its model), GET
// "/api/ai/playbooks?product=corvane" (the first-party playbooks) and GET
// "/api/ai/models/status" (the local models).
#include "ai_policy.hpp"
#include "routes.hpp"

namespace corvane_standins::bridge {

void add_ai_catalog_routes(Routes& routes, PolicySource policy);

}  // namespace corvane_standins::bridge
