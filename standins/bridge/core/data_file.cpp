#include "core/data_file.hpp"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/utc_clock.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

Json column_json(const Column& column) {
  return {{"name", column.name},
          {"dataType", column.data_type},
          {"isPrimaryKey", column.primary_key},
          {"isForeignKey", column.foreign_key},
          {"referencedTable", column.referenced_table},
          {"referencedColumn", column.referenced_column},
          {"nullable", column.nullable}};
}

bool read_column(const Json& json, Column& column) {
  return read(json, "name", column.name) && read(json, "dataType", column.data_type) &&
         read(json, "isPrimaryKey", column.primary_key) &&
         read(json, "isForeignKey", column.foreign_key) &&
         read(json, "referencedTable", column.referenced_table) &&
         read(json, "referencedColumn", column.referenced_column) &&
         read(json, "nullable", column.nullable);
}

bool read_table(const Json& json, Table& table) {
  const Json* columns = list(json, "columns");
  if (columns == nullptr || !read(json, "name", table.name) ||
      !read(json, "classification", table.classification) ||
      !read(json, "confidence", table.confidence)) {
    return false;
  }
  for (const auto& item : *columns) {
    if (!read_column(item, table.columns.emplace_back())) return false;
  }
  return true;
}

bool read_relationship(const Json& json, Relationship& relationship) {
  const Json* keys = list(json, "fromColumns");
  if (keys == nullptr || !read(json, "fromTable", relationship.from_table) ||
      !read(json, "toTable", relationship.to_table) ||
      !read(json, "cardinality", relationship.cardinality) ||
      !read(json, "optional", relationship.optional)) {
    return false;
  }
  for (const auto& key : *keys) {
    if (!key.is_string()) return false;
    relationship.from_columns.push_back(key.get<std::string>());
  }
  return true;
}

// "20261215T153000Z": the UTC time without the characters some tools refuse in file names.
std::string file_time() {
  std::string text = utc_now();
  std::erase(text, '-');
  std::erase(text, ':');
  return text;
}

}  // namespace

bool write_data_file(const fs::path& path, const Json& json) {
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return false;
  }
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

std::optional<Json> read_data_file(const fs::path& path) {
  std::error_code error;
  if (!fs::exists(path, error) && !error) return std::nullopt;
  const auto size = fs::file_size(path, error);
  if (error || size > kMaxDataFileBytes) return Json(Json::value_t::discarded);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Json(Json::value_t::discarded);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

void set_aside(const fs::path& path) {
  fs::path aside = path;
  aside += ".unreadable-" + file_time();
  std::error_code error;
  fs::rename(path, aside, error);
  if (error) {
    std::fprintf(stderr, "Aldrem.Bridge: cannot read %s, nor move it aside; starting without it\n",
                 path.string().c_str());
  } else {
    std::fprintf(stderr,
                 "Aldrem.Bridge: cannot read %s; moved it aside to %s, starting without it\n",
                 path.string().c_str(), aside.filename().string().c_str());
  }
  std::fflush(stderr);
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const Json* list(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

Json schema_store_json(const Schema& schema) {
  Json tables = Json::array();
  for (const auto& table : schema.tables) {
    Json columns = Json::array();
    for (const auto& column : table.columns) columns.push_back(column_json(column));
    tables.push_back({{"name", table.name},
                      {"classification", table.classification},
                      {"confidence", table.confidence},
                      {"columns", std::move(columns)}});
  }
  Json relationships = Json::array();
  for (const auto& relationship : schema.relationships) {
    relationships.push_back({{"fromTable", relationship.from_table},
                             {"toTable", relationship.to_table},
                             {"cardinality", relationship.cardinality},
                             {"fromColumns", relationship.from_columns},
                             {"optional", relationship.optional}});
  }
  return {{"tables", std::move(tables)}, {"relationships", std::move(relationships)}};
}

bool read_schema(const Json& json, Schema& schema) {
  const Json* tables = list(json, "tables");
  const Json* relationships = list(json, "relationships");
  if (tables == nullptr || relationships == nullptr || tables->empty()) return false;
  for (const auto& item : *tables) {
    if (!read_table(item, schema.tables.emplace_back())) return false;
  }
  for (const auto& item : *relationships) {
    if (!read_relationship(item, schema.relationships.emplace_back())) return false;
  }
  return true;
}

}  // namespace corvane_standins::bridge
