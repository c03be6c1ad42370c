/*
 * Registers the assistant catalog reads and the test control that steers them. Each read copies
 * CatalogState under its mutex through view_of and then builds its reply from that copy without
 * holding the lock. The config read also calls the PolicySource on every request, so settings
 * changes show up at once. The control validates every present field before it locks, so a
 * rejected body changes nothing.
 */
#include "assistant/ai_catalog_routes.hpp"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "assistant/ai_playbook.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

// Any ceiling other than the two named ones, including an empty one, is labelled advisory.
std::string_view approval_label(const std::string& ceiling) {
  if (ceiling == "approved-writes") return "Approved writes";
  if (ceiling == "read-only") return "Read-only tools";
  return "Advisory only";
}

struct CatalogView {
  bool capable = true;
  std::optional<bool> agent_mode;
  std::string playbooks;
  std::string models;
};

// Copying under the lock lets reply building run unlocked while the control may be writing.
CatalogView view_of(CatalogState& catalog) {
  std::lock_guard lock(catalog.mutex);
  return CatalogView{catalog.capable, catalog.agent_mode, catalog.playbooks, catalog.models};
}

nlohmann::ordered_json config_json(const AssistantPolicy& policy, const CatalogView& view) {
  // tools is true only for the two tool ceilings, and an unset agent_mode falls back to it. If
  // agent_mode is forced true under an advisory ceiling, the mode is available with tools false,
  // which gives the third reason below.
  const bool tools = policy.max_autonomy == "read-only" || policy.max_autonomy == "approved-writes";
  const bool available = view.agent_mode.value_or(tools);
  nlohmann::ordered_json capability;
  capability["capable"] = view.capable;
  capability["degraded"] = false;
  // The reason is picked in order: an incapable model, then the override, then the default text.
  capability["reason"] = !view.capable ? "The active model cannot run agent tools."
                         : policy.capability_override
                             ? "The capability check is overridden in the assistant settings."
                             : "The scripted assistant answers on this machine.";
  capability["probeRequired"] = false;
  nlohmann::ordered_json mode;
  mode["agentModeAvailable"] = available;
  mode["approvalLabel"] = approval_label(policy.max_autonomy);
  mode["reason"] = !available ? "Agent mode is turned off for this configuration."
                   : tools    ? "Agent runs use the tools the approval ceiling allows."
                              : "The approval ceiling is advisory, so agent runs use no tools.";
  mode["toolsAllowed"] = tools;
  nlohmann::ordered_json data;
  data["agentCapability"] = std::move(capability);
  data["agentMode"] = std::move(mode);
  data["activeProvider"] = policy.active_provider;
  nlohmann::ordered_json model;
  // An empty active model is reported as null rather than "".
  model["model"] = policy.active_model.empty() ? nlohmann::ordered_json()
                                               : nlohmann::ordered_json(policy.active_model);
  nlohmann::ordered_json providers = nlohmann::ordered_json::object();
  // providers always holds exactly one key, the active provider, even when its name is empty.
  providers[policy.active_provider] = std::move(model);
  data["providers"] = std::move(providers);
  return data;
}

Reply unavailable(std::string_view what) {
  return error_reply(503, "UNAVAILABLE", std::string(what) + " is unavailable right now.");
}

Reply playbooks_reply(const CatalogView& view) {
  // "fail" answers 503 UNAVAILABLE, "none" gives an empty list, and "seed" or "no-c0" give the one
  // seed playbook.
  if (view.playbooks == "fail") return unavailable("The playbook catalog");
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  if (view.playbooks != "none") {
    nlohmann::ordered_json playbook = seed_playbook_json();
    // For "no-c0", the bands are replaced with just "C1".
    if (view.playbooks == "no-c0") playbook["supportedExecutionBands"] = {"C1"};
    list.push_back(std::move(playbook));
  }
  return ordered_reply({{"playbooks", std::move(list)}});
}

Reply models_reply(const CatalogView& view) {
  if (view.models == "fail") return unavailable("The local model status");
  nlohmann::ordered_json data;
  // Only "pulled" reports Ollama available with one tag. "none" gives false and an empty list.
  data["ollamaAvailable"] = view.models == "pulled";
  data["pulledTags"] = view.models == "pulled" ? nlohmann::ordered_json::array({"qwen3:4b"})
                                               : nlohmann::ordered_json::array();
  return ordered_reply(std::move(data));
}

// Whether `value` is a text among `choices`.
bool text_among(const nlohmann::json& value, std::initializer_list<std::string_view> choices) {
  if (!value.is_string()) return false;
  for (const auto choice : choices) {
    // The comparison is exact and case-sensitive.
    if (value.get_ref<const std::string&>() == choice) return true;
  }
  return false;
}

Reply set_catalog(const Call& call, CatalogState& catalog) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const nlohmann::json& fields = body.value();
  const auto capable = fields.find("capable");
  const auto mode = fields.find("agentMode");
  const auto playbooks = fields.find("playbooks");
  const auto models = fields.find("models");
  if (capable != fields.end() && !capable->is_boolean()) {
    return validation_error("capable must be true or false");
  }
  // null is accepted here and resets agent_mode to nullopt, so the answer follows the ceiling
  // again.
  if (mode != fields.end() && !mode->is_boolean() && !mode->is_null()) {
    return validation_error("agentMode must be true, false or null (from the approval ceiling)");
  }
  if (playbooks != fields.end() && !text_among(*playbooks, {"seed", "no-c0", "none", "fail"})) {
    return validation_error("playbooks must be one of \"seed\", \"no-c0\", \"none\", \"fail\"");
  }
  if (models != fields.end() && !text_among(*models, {"pulled", "none", "fail"})) {
    return validation_error("models must be one of \"pulled\", \"none\", \"fail\"");
  }
  // Only fields present in the body are written, and absent ones keep their values, so an empty
  // object answers ok with no change.
  std::lock_guard lock(catalog.mutex);
  if (capable != fields.end()) catalog.capable = capable->get<bool>();
  if (mode != fields.end()) {
    catalog.agent_mode = mode->is_null() ? std::nullopt : std::optional<bool>(mode->get<bool>());
  }
  if (playbooks != fields.end()) catalog.playbooks = playbooks->get<std::string>();
  if (models != fields.end()) catalog.models = models->get<std::string>();
  return ok_reply();
}

}  // namespace

void add_ai_catalog_routes(Routes& routes, PolicySource policy, CatalogState& catalog) {
  // The policy source is captured by value and called on every GET. The catalog is captured by
  // reference, which is why it must outlive the routes.
  routes.add("GET", "/api/ai/config", [policy = std::move(policy), &catalog](const Call&) {
    return ordered_reply(config_json(policy(), view_of(catalog)));
  });
  routes.add("GET", "/api/ai/playbooks",
             [&catalog](const Call&) { return playbooks_reply(view_of(catalog)); });
  routes.add("GET", "/api/ai/models/status",
             [&catalog](const Call&) { return models_reply(view_of(catalog)); });
  routes.add("POST", "/control/ai/catalog",
             [&catalog](const Call& call) { return set_catalog(call, catalog); });
}

}  // namespace corvane_standins::bridge
