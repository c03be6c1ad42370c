/*
 * Loads and saves the population endpoints' state as three JSON files in the state's folder, each
 * stamped with `kVersion`. Loading takes the state's mutex and reads the schema, profiles and
 * configs in turn through `load_file`, which runs a reader for that file and, when the file fails
 * to parse or to read, resets only that part of the state and moves the file aside. The keep
 * functions build the same shapes back and hand them to `write_data_file`, so each reader and
 * writer pair must agree on member names and the version.
 */
#include "population/population_file.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>

#include "core/data_file.hpp"
#include "jobs/config_routes.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Any other version, older or newer, fails its reader, so that file is set aside on load.
constexpr int kVersion = 1;

constexpr const char* kSchemaFile = "schema.json";
constexpr const char* kProfilesFile = "profiles.json";
constexpr const char* kConfigsFile = "configs.json";

// Fails both when the member is missing or unreadable and when it differs, e.g. a file holding
// version 2 against kVersion 1.
bool read_version(const Json& json) {
  std::uint64_t version = 0;
  return read(json, "version", version) && version == kVersion;
}

// The schema is read into a local first, so `state.schema` is only replaced once everything has
// read; a source that reads but is empty also rejects the file.
bool read_schema_file(const Json& json, PopulationState& state) {
  Schema schema;
  const Json* kept = member(json, "schema");
  if (!read_version(json) || !read(json, "source", state.source) || state.source.empty() ||
      kept == nullptr || !read_schema(*kept, schema)) {
    return false;
  }
  state.schema = std::move(schema);
  return true;
}

// Counts are read as 64-bit values and narrowed afterwards; a missing or empty name, or any
// missing count or creation time, fails the profile.
bool read_profile(const Json& json, LearnedProfile& profile) {
  std::uint64_t tables = 0;
  std::uint64_t rows = 0;
  if (!read(json, "name", profile.name) || profile.name.empty() ||
      !read(json, "tableCount", tables) || !read(json, "rowCount", rows) ||
      !read(json, "createdAt", profile.created_at)) {
    return false;
  }
  profile.table_count = static_cast<std::size_t>(tables);
  profile.row_count = static_cast<std::size_t>(rows);
  return true;
}

// `learned` may not be below the number of listed profiles, e.g. learned 3 with 4 profiles rejects
// the file.
bool read_profiles_file(const Json& json, PopulationState& state) {
  std::uint64_t learned = 0;
  const Json* profiles = list(json, "profiles");
  if (!read_version(json) || !read(json, "learned", learned) || profiles == nullptr ||
      learned < profiles->size()) {
    return false;
  }
  for (const auto& item : *profiles) {
    // Profiles are appended as they read, so a bad one midway leaves a partial list that the reset
    // in `load_population_state` clears.
    if (!read_profile(item, state.profiles.emplace_back())) return false;
  }
  state.learned = static_cast<std::size_t>(learned);
  return true;
}

bool read_configs_file(const Json& json, PopulationState& state) {
  const Json* configs = list(json, "configs");
  if (!read_version(json) || configs == nullptr) return false;
  for (const auto& item : *configs) {
    auto config = read_saved_config(item);
    // One configuration that does not read back rejects the whole file; the ones already pushed
    // are cleared by the reset.
    if (!config) return false;
    state.configs.push_back(std::move(config.value()));
  }
  return true;
}

// Reads one file into `state` with `read_into`; a file that does not read back whole is moved
// aside and leaves `state` as `reset` makes it.
template <class Read, class Reset>
void load_file(PopulationState& state, const char* name, Read read_into, Reset reset) {
  const fs::path path = state.folder / name;
  const std::optional<Json> json = read_data_file(path);
  // With no value from `read_data_file` the state is left as it was and the file is not moved.
  if (!json) return;
  // A discarded value is a parse failure; the reset runs before the file is moved so the state
  // never keeps a partly read part.
  if (json->is_discarded() || !read_into(*json, state)) {
    reset(state);
    set_aside(path);
  }
}

void keep(const PopulationState& state, const char* name, const Json& json) {
  // Without a folder nothing is written and nothing is reported; a failed write only prints the
  // path, and the caller sees no failure.
  if (state.folder.empty()) return;
  const fs::path path = state.folder / name;
  if (!write_data_file(path, json)) {
    std::fprintf(stderr, "Aldrem.Bridge: cannot keep %s\n", path.string().c_str());
    std::fflush(stderr);
  }
}

}  // namespace

void load_population_state(PopulationState& state) {
  if (state.folder.empty()) return;
  // The lock is held across all three loads so no route sees a half-loaded state; each file fills
  // its own part, so their order does not matter.
  std::lock_guard lock(state.mutex);
  load_file(state, kSchemaFile, read_schema_file, [](PopulationState& s) {
    s.schema.reset();
    s.source.clear();
  });
  load_file(state, kProfilesFile, read_profiles_file, [](PopulationState& s) {
    s.profiles.clear();
    s.learned = 0;
  });
  load_file(state, kConfigsFile, read_configs_file, [](PopulationState& s) { s.configs.clear(); });
}

void keep_schema(const PopulationState& state) {
  // With no schema nothing is written, so an existing schema.json stays on disk.
  if (!state.schema) return;
  keep(state, kSchemaFile,
       {{"version", kVersion},
        {"source", state.source},
        {"schema", schema_store_json(*state.schema)}});
}

void keep_profiles(const PopulationState& state) {
  // Written even when empty, so removing every profile replaces the file with an empty list and
  // the current `learned` count.
  Json profiles = Json::array();
  for (const auto& profile : state.profiles) {
    profiles.push_back({{"name", profile.name},
                        {"tableCount", profile.table_count},
                        {"rowCount", profile.row_count},
                        {"createdAt", profile.created_at}});
  }
  keep(state, kProfilesFile,
       {{"version", kVersion}, {"learned", state.learned}, {"profiles", std::move(profiles)}});
}

void keep_configs(const PopulationState& state) {
  Json configs = Json::array();
  // Each config goes through `saved_config_json`, the counterpart of `read_saved_config` used when
  // loading.
  for (const auto& config : state.configs) configs.push_back(Json(saved_config_json(config)));
  keep(state, kConfigsFile, {{"version", kVersion}, {"configs", std::move(configs)}});
}

}  // namespace corvane_standins::bridge
