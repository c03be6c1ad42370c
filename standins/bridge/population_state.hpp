#pragma once
// What the population endpoints remember between calls: the current schema and where it came
// from, and the learned profiles. One lock guards all of it; both listeners share it.
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "schema_model.hpp"

namespace corvane_standins::bridge {

struct LearnedProfile {
  std::string name;
  std::size_t table_count = 0;
  std::size_t row_count = 0;
  std::string created_at;  // UTC, "2026-12-15T15:30:00Z"
};

struct PopulationState {
  std::mutex mutex;
  std::optional<Schema> schema;
  std::string source;                    // the library schema's name, "uploaded" or "connected"
  std::vector<LearnedProfile> profiles;  // oldest first
  std::size_t learned = 0;               // profiles made so far, for their names
};

}  // namespace corvane_standins::bridge
