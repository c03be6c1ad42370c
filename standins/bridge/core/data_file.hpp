#pragma once
// Files of the stand-in's data folder: written whole to a temporary file and renamed over the
// old one, read back with typed reads that fail instead of throwing (anyone may have changed
// the file). A kept file that cannot be read is moved aside and reported, and the stand-in
// goes on without it.
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>

#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

// Far above any schema the stand-in accepts.
inline constexpr std::uintmax_t kMaxDataFileBytes = 64ULL * 1024 * 1024;

// Writes `json` to `path` (its folder made first); false when it cannot be written.
bool write_data_file(const std::filesystem::path& path, const nlohmann::json& json);

// The JSON of the file at `path`: nullopt when it is missing; a discarded value when it is too
// large, cannot be opened or holds no JSON.
std::optional<nlohmann::json> read_data_file(const std::filesystem::path& path);

// Renames `path` to "{name}.unreadable-{UTC time}" beside it and says so on the standard error.
void set_aside(const std::filesystem::path& path);

// The member `key` of an object, or null.
const nlohmann::json* member(const nlohmann::json& object, const char* key);

template <class T>
bool holds(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, std::string>) return value.is_string();
  if constexpr (std::is_same_v<T, bool>) return value.is_boolean();
  if constexpr (std::is_same_v<T, std::uint64_t>) return value.is_number_unsigned();
  if constexpr (std::is_same_v<T, double>) return value.is_number();
}

// Sets `out` from the member `key` when it is there with the right type.
template <class T>
bool read(const nlohmann::json& object, const char* key, T& out) {
  const nlohmann::json* value = member(object, key);
  if (value == nullptr || !holds<T>(*value)) return false;
  out = value->get<T>();
  return true;
}

// The member `key` when it is a list, or null.
const nlohmann::json* list(const nlohmann::json& object, const char* key);

// A schema as kept, with what the wire form leaves out (key columns, optional relationships).
nlohmann::json schema_store_json(const Schema& schema);
// False when `json` is not a kept schema of at least one table.
bool read_schema(const nlohmann::json& json, Schema& schema);

}  // namespace corvane_standins::bridge
