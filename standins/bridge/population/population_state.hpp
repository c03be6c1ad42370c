#pragma once
// What the population endpoints remember between calls: the current schema and where it came
// from, the learned profiles, the saved configurations, the exported recipes and the last seed
// dry run. One lock guards all of it; both listeners share it. The schema, the profiles and the
// configurations are kept in `folder` (population_file.hpp). Generation jobs live in the
// `JobStore`.
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jobs/request_fields.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct LearnedProfile {
  std::string name;
  std::size_t table_count = 0;
  std::size_t row_count = 0;
  std::string created_at;  // UTC, "2026-12-15T15:30:00Z"
};

struct SavedConfig {
  std::string name;        // trimmed
  std::string schema_ref;  // "" when none
  GenerationChoices choices;
  std::optional<std::string> profile_ref;
};

struct Recipe {
  std::string id;
  std::string title;
  SavedConfig config;
};

struct TableRowCount {
  std::string table;
  std::size_t rows = 0;
};

// A successful dry run; nothing of its target but the provider.
struct DryRunRecord {
  std::string provider;  // as messages name it: "PostgreSQL"
  std::vector<TableRowCount> tables;
  std::string at;  // UTC, "2026-12-15T15:30:00Z"
};

struct PopulationState {
  std::mutex mutex;
  std::optional<Schema> schema;
  std::string source;                    // the library schema's name, "uploaded" or "connected"
  std::vector<LearnedProfile> profiles;  // oldest first
  std::size_t learned = 0;               // profiles made so far, for their names
  std::vector<SavedConfig> configs;      // in the order first saved
  std::vector<Recipe> recipes;
  std::optional<DryRunRecord> last_dry_run;
  // The tables the last connection read as its target's, for a dry run that cannot read them.
  std::vector<std::string> connected_tables;
  std::filesystem::path folder;  // empty: memory only
};

}  // namespace corvane_standins::bridge
