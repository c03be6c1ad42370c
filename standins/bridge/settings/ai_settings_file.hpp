#pragma once
// The AI settings a client wrote, kept in a file of the data folder so that they outlive a
// restart: {"version": 1, "settings": {key: value}}. Credentials are never written there: they
// live in memory only, and a restart forgets them. A file that cannot be read back, or holds a
// value that its setting no longer takes, is moved aside and reported (core/data_file.hpp).
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace corvane_standins::bridge {

// The kept values, each checked against the device's own settings; none when the file is
// missing or was moved aside.
std::map<std::string, nlohmann::json> load_ai_settings(const std::filesystem::path& path);

// Writes `written` without its credentials; false when it cannot be written.
bool save_ai_settings(const std::filesystem::path& path,
                      const std::map<std::string, nlohmann::json>& written);

}  // namespace corvane_standins::bridge
