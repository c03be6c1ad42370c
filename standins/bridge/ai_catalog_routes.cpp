/*
 * Adds three assistant read routes, each building its JSON afresh for every request. The config
 * answer derives the agent mode from the policy's approval ceiling, and lists only the active
 * provider with its model. The playbook and model-status answers are fixed.
 */
#include "ai_catalog_routes.hpp"

#include <string_view>
#include <utility>

#include "ai_playbook.hpp"

namespace corvane_standins::bridge {
namespace {

std::string_view approval_label(const std::string& ceiling) {
  if (ceiling == "approved-writes") return "Approved writes";
  if (ceiling == "read-only") return "Read-only tools";
  // Any other ceiling, "advisory" or an unknown value alike, is shown as advisory.
  return "Advisory only";
}

nlohmann::ordered_json config_json(const AssistantPolicy& policy) {
  // Tools are on only for the read-only and approved-writes ceilings. Both the agent mode flag and
  // toolsAllowed follow this value.
  const bool tools = policy.max_autonomy == "read-only" || policy.max_autonomy == "approved-writes";
  nlohmann::ordered_json capability;
  capability["capable"] = true;
  capability["degraded"] = false;
  capability["reason"] = policy.capability_override
                             ? "The capability check is overridden in the assistant settings."
                             : "The scripted assistant answers on this machine.";
  capability["probeRequired"] = false;
  nlohmann::ordered_json mode;
  mode["agentModeAvailable"] = tools;
  mode["approvalLabel"] = approval_label(policy.max_autonomy);
  mode["reason"] = tools ? "Agent runs use the tools the approval ceiling allows."
                         : "The approval ceiling is advisory, so agent runs use no tools.";
  mode["toolsAllowed"] = tools;
  nlohmann::ordered_json data;
  data["agentCapability"] = std::move(capability);
  data["agentMode"] = std::move(mode);
  data["activeProvider"] = policy.active_provider;
  nlohmann::ordered_json model;
  // An empty model is sent as JSON null rather than "".
  model["model"] = policy.active_model.empty() ? nlohmann::ordered_json()
                                               : nlohmann::ordered_json(policy.active_model);
  nlohmann::ordered_json providers = nlohmann::ordered_json::object();
  // The providers object holds one key, the active provider, for example {"local": {"model":
  // null}}.
  providers[policy.active_provider] = std::move(model);
  data["providers"] = std::move(providers);
  return data;
}

}  // namespace

void add_ai_catalog_routes(Routes& routes, PolicySource policy) {
  // The policy source is moved into the handler and called on every request, so the config follows
  // policy changes without re-adding the route.
  routes.add("GET", "/api/ai/config", [policy = std::move(policy)](const Call&) {
    return ordered_reply(config_json(policy()));
  });
  routes.add("GET", "/api/ai/playbooks", [](const Call&) {
    // The list always holds only the seed playbook.
    return ordered_reply({{"playbooks", nlohmann::ordered_json::array({seed_playbook_json()})}});
  });
  routes.add("GET", "/api/ai/models/status", [](const Call&) {
    nlohmann::ordered_json data;
    data["ollamaAvailable"] = true;
    data["pulledTags"] = nlohmann::ordered_json::array({"qwen3:4b"});
    return ordered_reply(std::move(data));
  });
}

}  // namespace corvane_standins::bridge
