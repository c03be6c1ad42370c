/*
 * Defines the assistant settings the Bridge exposes. It covers a fixed table built once on first
 * use, the JSON entry each setting is reported as, and the checks a written value must pass.
 * build_definitions assembles provider, agent, history and hosted-inference entries in a fixed
 * order. entry_json masks secrets and endpoints for display. checked_value checks writability,
 * then the type through typed_value, then allowed values and ranges, and returns either the value
 * to store or a message.
 */
#include "ai_setting_definitions.hpp"

#include <algorithm>
#include <cstddef>

#include "request_body.hpp"

namespace corvane_standins::bridge {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxTextLength = 256;
constexpr std::size_t kMaxCredentialLength = 4096;
constexpr std::size_t kMaxEndpointLength = 2048;
// Upper bound passed to whole_number for every integer setting; each setting's narrower range is
// checked afterwards in checked_value.
constexpr std::uint64_t kMaxInteger = 1'000'000;

constexpr const char* kHostedLockReason =
    "Hosted inference is disabled in the local development environment.";

SettingDefinition define(std::string key, std::string value_type, json initial) {
  SettingDefinition definition;
  definition.key = std::move(key);
  definition.value_type = std::move(value_type);
  definition.initial = std::move(initial);
  return definition;
}

SettingDefinition text(std::string key, json initial, json allowed = nullptr) {
  SettingDefinition definition = define(std::move(key), "text", std::move(initial));
  // A null allowed list accepts any text of the right form; an array limits the value to its
  // members.
  definition.allowed_values = std::move(allowed);
  return definition;
}

SettingDefinition integer(std::string key, std::int64_t initial, std::int64_t low,
                          std::int64_t high) {
  SettingDefinition definition = define(std::move(key), "integer", initial);
  definition.allowed_range = std::pair(low, high);
  return definition;
}

// Set by the environment the Bridge runs in; a client may only send the value back.
SettingDefinition hosted(std::string key, std::string value_type, json value) {
  // Keys gain the "hostedInference." prefix. Every such entry is not writable, has an inactive
  // enforcement state and carries the shared lock reason.
  SettingDefinition definition =
      define("hostedInference." + std::move(key), std::move(value_type), std::move(value));
  definition.scope = "deployment";
  definition.provenance = "deployment";
  definition.writable = false;
  definition.lock_reason = kHostedLockReason;
  definition.enforcement_state = "inactive";
  return definition;
}

void add_provider_settings(std::vector<SettingDefinition>& out, const std::string& id) {
  const std::string prefix = "provider." + id + ".";
  // "local" gets only a model. "azure" gets a credential, an endpoint, a locus defaulting to
  // "cloud" and a deployment, but no model. "openai-compatible" gets a credential, a model, an
  // endpoint and a locus defaulting to "in-network". The other providers get a credential and a
  // model.
  const bool endpoint = id == "openai-compatible" || id == "azure";
  if (id != "local") {
    SettingDefinition credential = define(prefix + "credential", "secret", nullptr);
    // The redaction class drives entry_json: credentials are shown as "present", and endpoints as
    // a masked scheme.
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

std::vector<SettingDefinition> build_definitions() {
  const std::vector<std::string>& providers = ai_provider_ids();
  std::vector<SettingDefinition> out;
  // The provider ids double as the allowed values of provider.active, in the order ai_provider_ids
  // lists them.
  out.push_back(text("provider.active", "local", providers));
  for (const auto& id : providers) add_provider_settings(out, id);

  out.push_back(text("agent.maxAutonomy", "read-only",
                     json::array({"advisory", "read-only", "approved-writes"})));
  out.push_back(define("agent.capabilityOverride", "boolean", false));
  out.push_back(integer("agent.run.maxSteps", 5, 1, 20));
  out.push_back(integer("agent.run.maxWallClockSeconds", 600, 30, 1800));
  out.push_back(integer("agent.run.maxConcurrentBackground", 1, 0, 4));

  SettingDefinition retention = define("history.retentionDays", "integer", 30);
  // Retention is limited to a list rather than a range, so 14 is refused even though it lies
  // between 0 and 90.
  retention.allowed_values = json::array({0, 7, 30, 90});
  out.push_back(std::move(retention));
  out.push_back(integer("history.maxThreads", 50, 0, 200));
  // The loop runs before the hosted entries are appended, and only the two history keys match its
  // prefix.
  for (auto& definition : out) {
    if (definition.key.starts_with("history.")) {
      definition.enforcement_state = "delegated";
      definition.enforcement_owner = "product-store";
    }
  }

  out.push_back(hosted("environment", "text", "local-development"));
  out.push_back(hosted("activationState", "text", "disabled"));
  out.push_back(hosted("reason", "text", "Hosted inference is unavailable in this environment."));
  out.push_back(hosted("enabled", "boolean", false));
  out.push_back(hosted("callReady", "boolean", false));
  out.push_back(hosted("provider", "text", "aldrem-hosted"));
  out.push_back(hosted("model", "text", "automatic"));
  out.push_back(hosted("workspaceId", "text", ""));
  out.push_back(hosted("workspaceAdminAuthorized", "boolean", false));
  out.push_back(hosted("monthlyAllowanceCredits", "integer", 300));
  return out;
}

bool has_control_character(const std::string& text) {
  // Bytes below 0x20 and DEL count as control characters, so tabs and newlines are refused; bytes
  // above 0x7f pass.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool is_text(const json& value, std::size_t limit) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  // Empty text is refused as well as text over the limit, so a text setting cannot be written back
  // to "" or null.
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

std::string choices_text(const json& allowed) {
  std::string out;
  for (const auto& choice : allowed) {
    if (!out.empty()) out += ", ";
    // dump quotes strings, giving for example "advisory", "read-only", "approved-writes".
    out += choice.dump();
  }
  return out;
}

// The value in the setting's type, or the refusal's message.
Expected<json, std::string> typed_value(const SettingDefinition& definition, const json& value) {
  const std::string& key = definition.key;
  const std::string& type = definition.value_type;
  if (type == "secret") {
    // A credential may be null, which lets it be removed; any other value must be text of up to
    // 4096 characters.
    if (value.is_null() || is_text(value, kMaxCredentialLength)) return value;
    return key + " must be a credential of 1 to 4096 characters, without control characters";
  }
  if (type == "endpoint") {
    if (is_endpoint(value)) return value;
    return key + " must be an http or https address";
  }
  if (type == "boolean") {
    if (value.is_boolean()) return value;
    return key + " must be true or false";
  }
  if (type == "integer") {
    const auto number = whole_number(value, 0, kMaxInteger);
    // The number is rebuilt as a signed JSON integer so the range check in checked_value can read
    // it as int64.
    if (number) return json(static_cast<std::int64_t>(*number));
    if (definition.allowed_range) {
      const auto [low, high] = *definition.allowed_range;
      return key + " must be a whole number from " + std::to_string(low) + " to " +
             std::to_string(high);
    }
    return key + " must be a whole number";
  }
  // Every remaining type, "text" included, is checked here.
  if (is_text(value, kMaxTextLength)) return value;
  return key + " must be text of 1 to 256 characters, without control characters";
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

const std::vector<SettingDefinition>& setting_definitions() {
  // Built once, on the first call, by static initialization; pointers returned by find_definition
  // stay valid for the life of the process.
  static const std::vector<SettingDefinition> definitions = build_definitions();
  return definitions;
}

const SettingDefinition* find_definition(std::string_view key) {
  for (const auto& definition : setting_definitions()) {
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
  // A null credential stays null, so the display tells only whether one is set.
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
  // A written value is reported as the user's, whatever the definition's own provenance. Otherwise
  // the reference names the built-in source, for example "built-in deployment" for a hosted entry.
  entry["provenance"] = {{"kind", written ? "user" : definition.provenance},
                         {"sourceReference", written ? "settings on this device"
                                                     : "built-in " + definition.provenance}};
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
    // A locked setting accepts only its current value sent back unchanged, and returns that value.
    // Anything else yields "<key> is not writable", followed by the lock reason when there is one.
    if (value == current) return current;
    return definition.key + " is not writable" +
           (definition.lock_reason.empty() ? "" : ": " + definition.lock_reason);
  }
  const json& allowed = definition.allowed_values;
  auto typed = typed_value(definition, value);
  // The allowed-values check comes before the type error. Setting provider.active to 5 gets "must
  // be one of ..." rather than a type message, and 14 for history.retentionDays gets "must be one
  // of 0, 7, 30, 90".
  if (allowed.is_array() &&
      (!typed || std::find(allowed.begin(), allowed.end(), typed.value()) == allowed.end())) {
    return definition.key + " must be one of " + choices_text(allowed);
  }
  if (!typed) return typed;
  if (definition.allowed_range) {
    const auto [low, high] = *definition.allowed_range;
    // For example, agent.run.maxSteps set to 25 passes the type check but fails the range 1 to 20.
    const auto number = typed.value().get<std::int64_t>();
    if (number < low || number > high) {
      return definition.key + " must be a whole number from " + std::to_string(low) + " to " +
             std::to_string(high);
    }
  }
  return typed;
}

}  // namespace corvane_standins::bridge
