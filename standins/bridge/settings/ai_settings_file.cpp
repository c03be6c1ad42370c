/*
 * Reads and writes the file that keeps AI settings across restarts. A key is kept only when its
 * device-profile definition is writable and not a credential, and its value passes that
 * definition's check. On load, a wrong version, a missing or non-object settings member, or any
 * rejected key or value rejects the whole file. The file is then set aside and the caller starts
 * from the definitions' first values. Saving applies the same filter before writing, so what it
 * writes always loads back.
 */
#include "settings/ai_settings_file.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "core/data_file.hpp"
#include "settings/ai_setting_definitions.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::json;

constexpr int kVersion = 1;

// The definition of a setting that may be kept: writable under the device's own settings, which
// a restart begins with, and no credential.
const SettingDefinition* keepable(const std::string& key) {
  // No profile is passed, so the lookup uses the default SettingsProfile: the device's own
  // settings with hosted inference disabled.
  const SettingDefinition* definition = find_definition(key);
  if (definition == nullptr || !definition->writable ||
      definition->redaction == Redaction::Secret) {
    return nullptr;
  }
  return definition;
}

std::optional<std::map<std::string, Json>> read_settings(const Json& json) {
  std::uint64_t version = 0;
  const Json* settings = member(json, "settings");
  if (!read(json, "version", version) || version != kVersion || settings == nullptr ||
      !settings->is_object()) {
    return std::nullopt;
  }
  std::map<std::string, Json> values;
  for (const auto& [key, value] : settings->items()) {
    const SettingDefinition* definition = keepable(key);
    if (definition == nullptr) return std::nullopt;
    auto checked = checked_value(*definition, value, definition->initial);
    if (!checked) return std::nullopt;
    values.emplace(key, std::move(checked.value()));
  }
  return values;
}

}  // namespace

std::map<std::string, Json> load_ai_settings(const std::filesystem::path& path) {
  const std::optional<Json> json = read_data_file(path);
  if (!json) return {};
  // A discarded JSON value is handled like bad content and set aside; when read_data_file returns
  // nothing, nothing is moved.
  auto values = json->is_discarded() ? std::nullopt : read_settings(*json);
  if (!values) {
    set_aside(path);
    return {};
  }
  return std::move(*values);
}

bool save_ai_settings(const std::filesystem::path& path,
                      const std::map<std::string, Json>& written) {
  Json settings = Json::object();
  // Only what the device's own settings take, so that the file always reads back.
  for (const auto& [key, value] : written) {
    const SettingDefinition* definition = keepable(key);
    if (definition != nullptr && checked_value(*definition, value, definition->initial)) {
      settings[key] = value;
    }
  }
  return write_data_file(path, {{"version", kVersion}, {"settings", std::move(settings)}});
}

}  // namespace corvane_standins::bridge
