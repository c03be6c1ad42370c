#include "ai_catalog_routes.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace corvane_standins::bridge {
namespace {

struct PlaybookStep {
  std::string_view id;
  std::string_view title;
  std::string_view tool;
  std::string_view effect;
  bool requires_approval;
  bool requires_verification;
  bool checkpoint;
  bool optional;
  std::string_view degradation;
  std::string_view plan_text;
};

constexpr std::array<PlaybookStep, 4> kSeedSteps{{
    {"inspect", "Inspect the connected schema", "inspect_schema", "read", false, false, false,
     false, "The schema step of the product panels shows the same tables and keys.",
     "[inspect_schema] Inspect the connected schema and its keys"},
    {"fingerprint", "Fingerprint the target with a zero-write dry run", "seed_dry_run", "read",
     false, true, true, false, "Runs as the deterministic zero-write dry run.",
     "[seed_dry_run] Fingerprint the target with a zero-write dry run"},
    {"seed", "Seed the approved target", "seed_target", "external-write", true, true, true, false,
     "Runs as the deterministic seed after your approval.",
     "[seed_target] Seed the approved target with the generated population"},
    {"score", "Score the seeded population", "summarize_last_job", "read", false, false, false,
     true, "The analytics page shows the population's distributions.",
     "[summarize_last_job] Summarise the last generation job and score it"},
}};

nlohmann::ordered_json seed_playbook() {
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  nlohmann::ordered_json plan = nlohmann::ordered_json::array();
  for (const auto& step : kSeedSteps) {
    nlohmann::ordered_json entry;
    entry["id"] = step.id;
    entry["title"] = step.title;
    entry["tool"] = step.tool;
    entry["effect"] = step.effect;
    entry["requiresApproval"] = step.requires_approval;
    entry["requiresVerification"] = step.requires_verification;
    entry["checkpoint"] = step.checkpoint;
    entry["optional"] = step.optional;
    entry["engineOnlyDegradation"] = step.degradation;
    steps.push_back(std::move(entry));
    plan.push_back(step.plan_text);
  }
  nlohmann::ordered_json playbook;
  playbook["id"] = "corvane.playbook.seed-test-environment";
  playbook["title"] = "Seed a test environment";
  playbook["summary"] =
      "Fingerprint the target with a zero-write dry run, disclose what the seed writes, then "
      "seed it after approval and reconcile the counts.";
  playbook["supportedExecutionBands"] = nlohmann::ordered_json::array({"C0", "C1"});
  playbook["steps"] = std::move(steps);
  playbook["editablePlan"] = std::move(plan);
  return playbook;
}

std::string_view approval_label(const std::string& ceiling) {
  if (ceiling == "approved-writes") return "Approved writes";
  if (ceiling == "read-only") return "Read-only tools";
  return "Advisory only";
}

nlohmann::ordered_json config_json(const AssistantPolicy& policy) {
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
  model["model"] = policy.active_model.empty() ? nlohmann::ordered_json()
                                               : nlohmann::ordered_json(policy.active_model);
  nlohmann::ordered_json providers = nlohmann::ordered_json::object();
  providers[policy.active_provider] = std::move(model);
  data["providers"] = std::move(providers);
  return data;
}

}  // namespace

void add_ai_catalog_routes(Routes& routes, PolicySource policy) {
  routes.add("GET", "/api/ai/config", [policy = std::move(policy)](const Call&) {
    return ordered_reply(config_json(policy()));
  });
  routes.add("GET", "/api/ai/playbooks", [](const Call&) {
    return ordered_reply({{"playbooks", nlohmann::ordered_json::array({seed_playbook()})}});
  });
  routes.add("GET", "/api/ai/models/status", [](const Call&) {
    nlohmann::ordered_json data;
    data["ollamaAvailable"] = true;
    data["pulledTags"] = nlohmann::ordered_json::array({"qwen3:4b"});
    return ordered_reply(std::move(data));
  });
}

}  // namespace corvane_standins::bridge
