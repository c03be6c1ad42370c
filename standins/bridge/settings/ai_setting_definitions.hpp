#pragma once
// What each AI setting is: its type, first value, authority, redaction and enforcement, under
// each settings profile. The one place that decides them; the entries of the effective
// settings and the checks of every write are made from it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/expected.hpp"

namespace corvane_standins::bridge {

// The inference providers, in display order.
const std::vector<std::string>& ai_provider_ids();
bool is_ai_provider(std::string_view id);
// The provider as the settings page names it ("Your infrastructure"); the id when unknown.
std::string ai_provider_label(std::string_view id);
// The providers' names, in display order, for a refusal ("On-device, Your infrastructure, …").
std::string ai_provider_labels();

enum class Redaction { Public, Secret, PrivateTarget };

// Who governs the settings: this device alone, an organisation's policy, or a policy that
// failed its checks (the device's own settings then apply).
enum class PolicyProfile { Device, Managed, InvalidPolicy };
// Whether the environment offers hosted inference at all, and whether it is switched on.
enum class HostedState { Absent, Disabled, Enabled };

struct SettingsProfile {
  PolicyProfile policy = PolicyProfile::Device;
  HostedState hosted = HostedState::Disabled;
  bool operator==(const SettingsProfile&) const = default;
};

struct SettingDefinition {
  std::string key;
  std::string label;       // as the settings page names the field; refusals use it
  std::string value_type;  // "text", "secret", "endpoint", "boolean" or "integer"
  nlohmann::json initial;  // null: unset
  std::string scope = "device";
  std::string provenance = "default";  // how the first value came to be
  std::string source_reference;        // "" : "built-in " + provenance
  bool writable = true;
  std::string lock_reason;        // "" when none
  nlohmann::json allowed_values;  // an array, or null for any value of the type
  std::optional<std::pair<std::int64_t, std::int64_t>> allowed_range;
  Redaction redaction = Redaction::Public;
  std::string enforcement_state = "enforced";
  std::string enforcement_owner = "bridge";
};

const std::vector<SettingDefinition>& setting_definitions(const SettingsProfile& profile = {});
const SettingDefinition* find_definition(std::string_view key, const SettingsProfile& profile = {});

// The entry of the effective settings; secrets show as "present", endpoints masked.
nlohmann::ordered_json entry_json(const SettingDefinition& definition, const nlohmann::json& value,
                                  bool written);

// The refusal of a change to a key that is no setting under the current profile.
std::string unknown_setting_text(std::string_view key);

// `value` in its stored form, or the message of a refusal naming the setting as the page does. A
// setting that is not writable takes only the value it already has.
Expected<nlohmann::json, std::string> checked_value(const SettingDefinition& definition,
                                                    const nlohmann::json& value,
                                                    const nlohmann::json& current);

// "https://***": the scheme of an endpoint and nothing of its target.
std::string masked_endpoint(const std::string& endpoint);

}  // namespace corvane_standins::bridge
