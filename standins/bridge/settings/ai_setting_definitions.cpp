#include "settings/ai_setting_definitions.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <optional>

#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxTextLength = 256;
constexpr std::size_t kMaxCredentialLength = 4096;
constexpr std::size_t kMaxEndpointLength = 2048;
constexpr std::uint64_t kMaxInteger = 1'000'000;

constexpr const char* kHostedLockReason =
    "Hosted inference is disabled in the local development environment.";
constexpr const char* kHostedFixedReason = "Set by the hosted-inference environment.";

struct Named {
  std::string_view id;
  std::string_view label;
};

// As the settings page names them.
constexpr Named kProviderLabels[]{
    {"local", "On-device"},       {"openai-compatible", "Your infrastructure"},
    {"openai", "OpenAI"},         {"anthropic", "Anthropic"},
    {"openrouter", "OpenRouter"}, {"azure", "Azure OpenAI"},
    {"gemini", "Gemini"}};
constexpr Named kSettingLabels[]{
    {"provider.active", "Provider"},
    {"agent.maxAutonomy", "Maximum Vantry autonomy"},
    {"agent.capabilityOverride", "Capability override"},
    {"agent.run.maxSteps", "Maximum steps"},
    {"agent.run.maxWallClockSeconds", "Wall-clock limit"},
    {"agent.run.maxConcurrentBackground", "Background concurrency"},
    {"history.retentionDays", "Keep history"},
    {"history.maxThreads", "Maximum conversations"},
    {"hostedInference.environment", "Hosted environment"},
    {"hostedInference.activationState", "Hosted activation state"},
    {"hostedInference.reason", "Hosted status"},
    {"hostedInference.enabled", "Hosted inference"},
    {"hostedInference.callReady", "Hosted call readiness"},
    {"hostedInference.provider", "Managed provider"},
    {"hostedInference.model", "Hosted model key"},
    {"hostedInference.workspaceId", "Opaque workspace scope"},
    {"hostedInference.workspaceAdminAuthorized", "Workspace administrator authorization"},
    {"hostedInference.monthlyAllowanceCredits", "Monthly Agentic allowance"}};
// The fields of a provider's configuration box.
constexpr Named kProviderFieldLabels[]{{"credential", "Credential"},
                                       {"model", "Model"},
                                       {"endpoint", "Endpoint"},
                                       {"locus", "Declared location"},
                                       {"deployment", "Deployment"}};
constexpr Named kLevelLabels[]{{"advisory", "Advisory"},
                               {"read-only", "Read-only tools"},
                               {"approved-writes", "Approved changes"}};
constexpr Named kLocusLabels[]{{"in-network", "Inside your network"}, {"cloud", "Cloud-hosted"}};

template <std::size_t N>
std::optional<std::string_view> named(const Named (&table)[N], std::string_view id) {
  for (const auto& entry : table) {
    if (entry.id == id) return entry.label;
  }
  return std::nullopt;
}

// "provider.azure.deployment" as the provider id and the field.
std::optional<std::pair<std::string_view, std::string_view>> provider_field(std::string_view key) {
  constexpr std::string_view kPrefix = "provider.";
  if (!key.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = key.substr(kPrefix.size());
  const auto dot = rest.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return std::pair(rest.substr(0, dot), rest.substr(dot + 1));
}

std::string page_label(std::string_view key) {
  if (const auto label = named(kSettingLabels, key)) return std::string(*label);
  if (key == "provider.local.model") return "On-device model";
  if (const auto field = provider_field(key)) {
    if (const auto label = named(kProviderFieldLabels, field->second)) return std::string(*label);
  }
  return std::string(key);
}

// A permitted value as the page shows it.
std::string choice_label(const SettingDefinition& definition, const json& value) {
  const std::string& key = definition.key;
  if (value.is_string()) {
    const auto& id = value.get_ref<const std::string&>();
    std::optional<std::string_view> label;
    if (key == "provider.active") label = named(kProviderLabels, id);
    if (key == "agent.maxAutonomy") label = named(kLevelLabels, id);
    if (key.ends_with(".locus")) label = named(kLocusLabels, id);
    if (label) return std::string(*label);
  }
  if (key == "history.retentionDays" && value.is_number_integer()) {
    const auto days = value.get<std::int64_t>();
    return days == 0 ? "This session only" : std::to_string(days) + " days";
  }
  return value.dump();
}

SettingDefinition define(std::string key, std::string value_type, json initial) {
  SettingDefinition definition;
  definition.label = page_label(key);
  definition.key = std::move(key);
  definition.value_type = std::move(value_type);
  definition.initial = std::move(initial);
  return definition;
}

SettingDefinition text(std::string key, json initial, json allowed = nullptr) {
  SettingDefinition definition = define(std::move(key), "text", std::move(initial));
  definition.allowed_values = std::move(allowed);
  return definition;
}

SettingDefinition integer(std::string key, std::int64_t initial, std::int64_t low,
                          std::int64_t high) {
  SettingDefinition definition = define(std::move(key), "integer", initial);
  definition.allowed_range = std::pair(low, high);
  return definition;
}

// Set by the environment the Bridge runs in. A client may only send a locked value back.
SettingDefinition hosted(std::string key, std::string value_type, json value, bool writable,
                         bool enabled) {
  SettingDefinition definition =
      define("hostedInference." + std::move(key), std::move(value_type), std::move(value));
  definition.scope = "deployment";
  definition.provenance = "deployment";
  definition.writable = writable;
  if (!writable) definition.lock_reason = enabled ? kHostedFixedReason : kHostedLockReason;
  definition.enforcement_state = enabled ? "enforced" : "inactive";
  return definition;
}

// Absent: the environment offers no hosted inference, and the settings hold none of its keys.
void add_hosted_settings(std::vector<SettingDefinition>& out, HostedState state) {
  if (state == HostedState::Absent) return;
  const bool on = state == HostedState::Enabled;
  const auto fixed = [on](std::string key, std::string value_type, json value) {
    return hosted(std::move(key), std::move(value_type), std::move(value), false, on);
  };
  out.push_back(fixed("environment", "text", "local-development"));
  out.push_back(fixed("activationState", "text", on ? "enabled" : "disabled"));
  out.push_back(fixed("reason", "text",
                      on ? "Hosted inference is ready for Aldrem-verified projections."
                         : "Hosted inference is unavailable in this environment."));
  out.push_back(fixed("enabled", "boolean", on));
  out.push_back(fixed("callReady", "boolean", on));
  out.push_back(fixed("provider", "text", "aldrem-hosted"));
  out.push_back(hosted("model", "text", "automatic", on, on));
  out.push_back(hosted("workspaceId", "text", "", on, on));
  out.push_back(hosted("workspaceAdminAuthorized", "boolean", false, on, on));
  out.push_back(fixed("monthlyAllowanceCredits", "integer", 300));
}

SettingDefinition& definition_of(std::vector<SettingDefinition>& definitions,
                                 std::string_view key) {
  return *std::find_if(
      definitions.begin(), definitions.end(),
      [key](const SettingDefinition& definition) { return definition.key == key; });
}

// Set by the organisation's policy, which may narrow what a client can choose.
SettingDefinition& governed(std::vector<SettingDefinition>& definitions, std::string_view key,
                            std::string lock_reason) {
  SettingDefinition& definition = definition_of(definitions, key);
  definition.scope = "organization";
  definition.provenance = "organization-policy";
  definition.source_reference = "organization policy";
  definition.lock_reason = std::move(lock_reason);
  return definition;
}

void apply_organization_policy(std::vector<SettingDefinition>& out) {
  governed(out, "provider.active", "Your organization allows on-device inference and OpenAI only.")
      .allowed_values = json::array({"local", "openai"});
  governed(out, "agent.maxAutonomy", "Your organization allows Vantry at most read-only tools.")
      .allowed_values = json::array({"advisory", "read-only"});
  SettingDefinition& steps =
      governed(out, "agent.run.maxSteps", "Your organization sets how many steps a run may take.");
  steps.writable = false;
  steps.initial = 3;
  governed(out, "history.maxThreads", "Your organization allows at most 100 stored conversations.")
      .allowed_range = std::pair(0, 100);

  // Read from the device's environment; the Bridge holds it and never hands it out.
  SettingDefinition& key = definition_of(out, "provider.openai.credential");
  key.provenance = "environment";
  key.source_reference = "environment variable OPENAI_API_KEY";
  key.writable = false;
  key.initial = "environment-provided-openai-key";
  key.lock_reason = "This key is provided by the device's environment. Change it there.";
}

void add_provider_settings(std::vector<SettingDefinition>& out, const std::string& id) {
  const std::string prefix = "provider." + id + ".";
  const bool endpoint = id == "openai-compatible" || id == "azure";
  if (id != "local") {
    SettingDefinition credential = define(prefix + "credential", "secret", nullptr);
    credential.redaction = Redaction::Secret;
    out.push_back(std::move(credential));
  }
  if (id != "azure") out.push_back(text(prefix + "model", nullptr));
  if (endpoint) {
    SettingDefinition address = define(prefix + "endpoint", "endpoint", nullptr);
    address.redaction = Redaction::PrivateTarget;
    out.push_back(std::move(address));
    out.push_back(text(prefix + "locus", id == "azure" ? "cloud" : "in-network",
                       json::array({"in-network", "cloud"})));
  }
  if (id == "azure") out.push_back(text(prefix + "deployment", nullptr));
}

std::vector<SettingDefinition> build_definitions(const SettingsProfile& profile) {
  const std::vector<std::string>& providers = ai_provider_ids();
  std::vector<SettingDefinition> out;
  out.push_back(text("provider.active", "local", providers));
  for (const auto& id : providers) add_provider_settings(out, id);

  out.push_back(text("agent.maxAutonomy", "read-only",
                     json::array({"advisory", "read-only", "approved-writes"})));
  out.push_back(define("agent.capabilityOverride", "boolean", false));
  out.push_back(integer("agent.run.maxSteps", 5, 1, 20));
  out.push_back(integer("agent.run.maxWallClockSeconds", 600, 30, 1800));
  out.push_back(integer("agent.run.maxConcurrentBackground", 1, 0, 4));

  SettingDefinition retention = define("history.retentionDays", "integer", 30);
  retention.allowed_values = json::array({0, 7, 30, 90});
  out.push_back(std::move(retention));
  out.push_back(integer("history.maxThreads", 50, 0, 200));
  for (auto& definition : out) {
    if (definition.key.starts_with("history.")) {
      definition.enforcement_state = "delegated";
      definition.enforcement_owner = "product-store";
    }
  }

  if (profile.policy == PolicyProfile::Managed) apply_organization_policy(out);
  add_hosted_settings(out, profile.hosted);
  return out;
}

bool has_control_character(const std::string& text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool is_text(const json& value, std::size_t limit) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  return !text.empty() && text.size() <= limit && !has_control_character(text);
}

// An absolute http(s) address with a host, and no white space.
bool is_endpoint(const json& value) {
  if (!is_text(value, kMaxEndpointLength)) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.find(' ') != std::string::npos) return false;
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (text.starts_with(scheme)) {
      const char next = text.size() > scheme.size() ? text[scheme.size()] : '/';
      return next != '/' && next != '?' && next != '#';
    }
  }
  return false;
}

std::string choices_text(const SettingDefinition& definition) {
  std::string out;
  for (const auto& choice : definition.allowed_values) {
    if (!out.empty()) out += ", ";
    out += choice_label(definition, choice);
  }
  return out;
}

// "a whole number from 1 to 20"; "of seconds" is said where the page shows minutes.
std::string range_text(const SettingDefinition& definition) {
  const auto [low, high] = *definition.allowed_range;
  const char* unit = definition.key.ends_with("Seconds") ? " of seconds" : "";
  return std::string("a whole number") + unit + " from " + std::to_string(low) + " to " +
         std::to_string(high);
}

// The value in the setting's type, or the refusal's message.
Expected<json, std::string> typed_value(const SettingDefinition& definition, const json& value) {
  const std::string& label = definition.label;
  const std::string& type = definition.value_type;
  if (type == "secret") {
    if (value.is_null() || is_text(value, kMaxCredentialLength)) return value;
    return label + " must be 1 to 4096 characters, without control characters";
  }
  if (type == "endpoint") {
    if (is_endpoint(value)) return value;
    return label + " must be an http or https address";
  }
  if (type == "boolean") {
    if (value.is_boolean()) return value;
    return label + " must be true or false";
  }
  if (type == "integer") {
    // A stored value is signed; one read from a request body is unsigned when not negative.
    const bool stored =
        value.is_number_integer() && !value.is_number_unsigned() && value.get<std::int64_t>() >= 0;
    const auto number =
        whole_number(stored ? json(value.get<std::uint64_t>()) : value, 0, kMaxInteger);
    if (number) return json(static_cast<std::int64_t>(*number));
    if (definition.allowed_range) return label + " must be " + range_text(definition);
    return label + " must be a whole number";
  }
  if (is_text(value, kMaxTextLength)) return value;
  return label + " must be text of 1 to 256 characters, without control characters";
}

}  // namespace

const std::vector<std::string>& ai_provider_ids() {
  static const std::vector<std::string> ids{
      "local", "openai-compatible", "openai", "anthropic", "openrouter", "azure", "gemini"};
  return ids;
}

bool is_ai_provider(std::string_view id) {
  const auto& ids = ai_provider_ids();
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string ai_provider_label(std::string_view id) {
  return std::string(named(kProviderLabels, id).value_or(id));
}

std::string ai_provider_labels() {
  std::string out;
  for (const auto& id : ai_provider_ids()) out += (out.empty() ? "" : ", ") + ai_provider_label(id);
  return out;
}

std::string unknown_setting_text(std::string_view key) {
  if (key.starts_with("hostedInference.")) {
    return "Hosted inference is not offered in this environment";
  }
  if (const auto field = provider_field(key); field && is_ai_provider(field->first)) {
    std::string name = page_label(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ai_provider_label(field->first) + " takes no " + name;
  }
  return "This Bridge has no setting " + std::string(key);
}

const std::vector<SettingDefinition>& setting_definitions(const SettingsProfile& profile) {
  constexpr std::size_t kPolicies = 3;
  constexpr std::size_t kHostedStates = 3;
  using Table = std::array<std::vector<SettingDefinition>, kPolicies * kHostedStates>;
  static const Table definitions = [] {
    Table out;
    for (std::size_t index = 0; index < out.size(); ++index) {
      out[index] = build_definitions({static_cast<PolicyProfile>(index / kHostedStates),
                                      static_cast<HostedState>(index % kHostedStates)});
    }
    return out;
  }();
  return definitions[static_cast<std::size_t>(profile.policy) * kHostedStates +
                     static_cast<std::size_t>(profile.hosted)];
}

const SettingDefinition* find_definition(std::string_view key, const SettingsProfile& profile) {
  for (const auto& definition : setting_definitions(profile)) {
    if (definition.key == key) return &definition;
  }
  return nullptr;
}

std::string masked_endpoint(const std::string& endpoint) {
  const auto colon = endpoint.find("://");
  return (colon == std::string::npos ? std::string("http") : endpoint.substr(0, colon)) + "://***";
}

nlohmann::ordered_json entry_json(const SettingDefinition& definition, const json& value,
                                  bool written) {
  const bool secret = definition.redaction == Redaction::Secret;
  const bool target = definition.redaction == Redaction::PrivateTarget;
  nlohmann::ordered_json shown = value;
  if (secret && !value.is_null()) shown = "present";
  if (target && value.is_string()) shown = masked_endpoint(value.get<std::string>());

  nlohmann::ordered_json authority;
  authority["writable"] = definition.writable;
  authority["writer"] = definition.writable ? "user" : "bridge";
  authority["persistence"] = "memory";
  if (!definition.allowed_values.is_null()) authority["allowedValues"] = definition.allowed_values;
  if (definition.allowed_range) {
    authority["allowedRange"] = {{"minimum", definition.allowed_range->first},
                                 {"maximum", definition.allowed_range->second}};
  }
  if (!definition.lock_reason.empty()) authority["lockReason"] = definition.lock_reason;

  nlohmann::ordered_json entry;
  entry["key"] = definition.key;
  entry["valueType"] = definition.value_type;
  entry["value"] = std::move(shown);
  entry["effectiveScope"] = definition.scope;
  const std::string reference = definition.source_reference.empty()
                                    ? "built-in " + definition.provenance
                                    : definition.source_reference;
  entry["provenance"] = {{"kind", written ? "user" : definition.provenance},
                         {"sourceReference", written ? "settings on this device" : reference}};
  entry["authority"] = std::move(authority);
  entry["redaction"] = {{"class", secret   ? "secret"
                                  : target ? "private-target"
                                           : "public"},
                        {"masked", secret || target},
                        {"revealAllowed", target}};
  entry["enforcement"] = {{"state", definition.enforcement_state},
                          {"owner", definition.enforcement_owner}};
  return entry;
}

Expected<json, std::string> checked_value(const SettingDefinition& definition, const json& value,
                                          const json& current) {
  if (!definition.writable) {
    if (value == current) return current;
    return definition.label + " is not writable" +
           (definition.lock_reason.empty() ? "" : ": " + definition.lock_reason);
  }
  const json& allowed = definition.allowed_values;
  auto typed = typed_value(definition, value);
  if (allowed.is_array() &&
      (!typed || std::find(allowed.begin(), allowed.end(), typed.value()) == allowed.end())) {
    return definition.label + " must be one of " + choices_text(definition);
  }
  if (!typed) return typed;
  if (definition.allowed_range) {
    const auto [low, high] = *definition.allowed_range;
    const auto number = typed.value().get<std::int64_t>();
    if (number < low || number > high)
      return definition.label + " must be " + range_text(definition);
  }
  return typed;
}

}  // namespace corvane_standins::bridge
