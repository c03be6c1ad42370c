#pragma once
// The built-in schema library: sample schemas of clinical shape, kept as DDL text and read
// with the DDL parser at start-up. Table and relationship counts come from what was read.
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct LibrarySource {
  std::string_view name;  // the key used in paths
  std::string_view display_name;
  std::string_view description;
  std::string_view category;
  std::string_view version;
  std::vector<std::string_view> tags;
  std::string_view ddl;  // PostgreSQL
};

struct LibraryEntry {
  std::string name;
  std::string display_name;
  std::string description;
  std::string category;
  std::string version;
  std::vector<std::string> tags;
  Schema schema;  // classified
};

using Library = std::vector<LibraryEntry>;

std::span<const LibrarySource> library_sources();

// Reads every source; a source that does not parse cleanly is an error.
Expected<Library> build_library(std::span<const LibrarySource> sources);

// The `LibrarySchema` list.
nlohmann::json library_json(const Library& library);

// nullptr when there is none of that name.
const LibraryEntry* find_library_schema(const Library& library, std::string_view name);

}  // namespace corvane_standins::bridge
