#pragma once
// The assistant's effective settings, held in memory behind one lock: the setting values, the
// revision that every accepted write moves on, and the answers built from them (the effective
// settings, the topology verdicts, the redacted support bundle, the assistant's policy). With a
// file, what a client wrote is kept there and read back when the model is made again
// (ai_settings_file.hpp). Credentials are kept here only; every answer shows them as "present".
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/ai_policy.hpp"
#include "common/expected.hpp"
#include "settings/ai_setting_definitions.hpp"

namespace corvane_standins::bridge {

// One setting to write; null clears a credential.
struct SettingChange {
  std::string key;
  nlohmann::json value;
};

enum class RefusalKind { Conflict, Invalid, NotConfigured, NotFound };

// Why a request changed nothing; the message never holds a credential.
struct Refusal {
  RefusalKind kind;
  std::string message;
};

// The two capability checks a client may ask about.
struct CapabilityCheck {
  std::string capability_id;  // "shared.vantry-interpretation" or "shared.vantry-run"
  bool background_requested = false;
};

class AiSettingsModel {
 public:
  // `file` empty: the settings are kept in memory only.
  explicit AiSettingsModel(std::filesystem::path file = {});

  nlohmann::ordered_json effective() const;
  AssistantPolicy assistant_policy() const;

  // Checks `expected_revision` (nullopt: not checked), then every change; applies all of them
  // or none, and answers the new effective settings.
  Expected<nlohmann::ordered_json, Refusal> write(
      const std::optional<std::string>& expected_revision,
      const std::vector<SettingChange>& changes);
  // Records fresh capability evidence for a configured provider (a write, like the others).
  Expected<nlohmann::ordered_json, Refusal> probe(
      const std::optional<std::string>& expected_revision, const std::string& provider);
  Expected<nlohmann::ordered_json, Refusal> test_connection(const std::string& provider) const;
  // The stored endpoint of `provider`, unmasked.
  Expected<std::string, Refusal> reveal_endpoint(const std::string& provider) const;

  nlohmann::ordered_json verdict(const CapabilityCheck& check) const;
  nlohmann::ordered_json support_bundle(std::string_view bridge_version) const;

  // Moves the revision on without a change (a test control); answers the new revision.
  std::string bump();
  // Switches to the settings of another profile (a test control): a value stays only where
  // its setting was and is writable and still accepts it; every other one takes the profile's
  // first value. Moves the revision on and answers it.
  std::string set_profile(const SettingsProfile& profile);
  SettingsProfile profile() const;

 private:
  nlohmann::ordered_json effective_locked() const;
  const nlohmann::json& value_locked(const std::string& key) const;
  bool configured_locked(const std::string& provider) const;
  std::optional<Refusal> check_revision_locked(const std::optional<std::string>& expected) const;
  std::string revision_locked() const;
  void advance_locked();
  void keep_locked() const;

  const std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> values_;  // every setting's current value
  std::set<std::string> written_;                 // the keys a client has set
  std::map<std::string, std::string> probed_at_;  // provider → time of its last probe
  SettingsProfile profile_;
  std::string revision_prefix_;
  std::uint64_t counter_ = 1;
};

}  // namespace corvane_standins::bridge
