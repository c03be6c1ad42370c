/*
 * Turns a Schema into JSON and back, and keeps data files on disk. Writing goes to a temporary
 * file that is renamed over the target. Reading tells a missing file (nullopt) from an unreadable
 * one (a discarded value), and set_aside moves an unreadable file out of the way. The readers fail
 * on any missing or mistyped required key. They accept files written before columns, tables and
 * constraints gained their newer fields, filling those in with defaults or with values derived
 * from the columns.
 */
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

// The enum is stored as its integer value; read_column converts it back.
Json column_json(const Column& column) {
  return {{"name", column.name},
          {"dataType", column.data_type},
          {"isPrimaryKey", column.primary_key},
          {"isForeignKey", column.foreign_key},
          {"referencedTable", column.referenced_table},
          {"referencedColumn", column.referenced_column},
          {"nullable", column.nullable},
          {"defaultValue", column.default_value},
          {"autoValue", static_cast<std::uint64_t>(column.auto_value)},
          {"sequence", column.sequence},
          {"quotedName", column.quoted_name}};
}

// Required keys fail the column when absent or mistyped. The later keys are read with their
// results ignored, so older files still load.
bool read_column(const Json& json, Column& column) {
  if (!read(json, "name", column.name) || !read(json, "dataType", column.data_type) ||
      !read(json, "isPrimaryKey", column.primary_key) ||
      !read(json, "isForeignKey", column.foreign_key) ||
      !read(json, "referencedTable", column.referenced_table) ||
      !read(json, "referencedColumn", column.referenced_column) ||
      !read(json, "nullable", column.nullable)) {
    return false;
  }
  // Kept before columns had defaults: none.
  std::uint64_t auto_value = 0;
  read(json, "defaultValue", column.default_value);
  read(json, "sequence", column.sequence);
  read(json, "quotedName", column.quoted_name);
  // An autoValue above Computed, the last accepted value, is ignored rather than cast, and the
  // column keeps the value it already had.
  if (read(json, "autoValue", auto_value) &&
      auto_value <= static_cast<std::uint64_t>(AutoValue::Computed)) {
    column.auto_value = static_cast<AutoValue>(auto_value);
  }
  return true;
}

Json rule_json(const CheckRule& rule) {
  Json json = {{"oneOf", rule.kind == CheckRule::Kind::OneOf},
               {"column", rule.column},
               {"ofLength", rule.of_length},
               {"allowed", rule.allowed},
               {"lowInclusive", rule.low_inclusive},
               {"highInclusive", rule.high_inclusive}};
  // Bounds are written only when set, and read_rule sets them only when present, so an open end
  // round-trips as absent.
  if (rule.low) json["low"] = *rule.low;
  if (rule.high) json["high"] = *rule.high;
  return json;
}

// A missing key or a non-array fails, and so does any item that is not a string. Names are
// appended to what the vector already holds.
bool read_names(const Json& json, const char* key, std::vector<std::string>& names) {
  const Json* items = list(json, key);
  if (items == nullptr) return false;
  for (const auto& item : *items) {
    if (!item.is_string()) return false;
    names.push_back(item.get<std::string>());
  }
  return true;
}

bool read_rule(const Json& json, CheckRule& rule) {
  bool one_of = false;
  // One variable serves both bound reads; low is copied out before high is read into it.
  double bound = 0;
  if (!read(json, "oneOf", one_of) || !read(json, "column", rule.column) ||
      !read(json, "ofLength", rule.of_length) || !read_names(json, "allowed", rule.allowed) ||
      !read(json, "lowInclusive", rule.low_inclusive) ||
      !read(json, "highInclusive", rule.high_inclusive)) {
    return false;
  }
  rule.kind = one_of ? CheckRule::Kind::OneOf : CheckRule::Kind::Range;
  if (read(json, "low", bound)) rule.low = bound;
  if (read(json, "high", bound)) rule.high = bound;
  return true;
}

// What the DDL says of a table beyond its columns.
Json constraints_json(const Table& table) {
  Json foreign_keys = Json::array();
  for (const auto& key : table.foreign_keys) {
    foreign_keys.push_back({{"columns", key.columns},
                            {"referencedTable", key.referenced_table},
                            {"referencedColumns", key.referenced_columns},
                            {"deferrable", key.deferrable},
                            {"initiallyDeferred", key.initially_deferred}});
  }
  Json checks = Json::array();
  for (const auto& check : table.checks) {
    Json rules = Json::array();
    for (const auto& rule : check.rules) rules.push_back(rule_json(rule));
    checks.push_back({{"expression", check.expression}, {"rules", std::move(rules)}});
  }
  return {{"schema", table.schema},
          {"localName", table.local_name},
          {"quotedName", table.quoted_name},
          {"quotedSchema", table.quoted_schema},
          {"primaryKey", table.primary_key},
          {"uniqueKeys", table.unique_keys},
          {"foreignKeys", std::move(foreign_keys)},
          {"checks", std::move(checks)}};
}

bool read_constraints(const Json& json, Table& table) {
  const Json* unique = list(json, "uniqueKeys");
  const Json* foreign_keys = list(json, "foreignKeys");
  const Json* checks = list(json, "checks");
  if (unique == nullptr || foreign_keys == nullptr || checks == nullptr ||
      !read(json, "schema", table.schema) || !read(json, "localName", table.local_name) ||
      !read_names(json, "primaryKey", table.primary_key)) {
    return false;
  }
  // Kept before names knew their quotes: unquoted.
  read(json, "quotedName", table.quoted_name);
  read(json, "quotedSchema", table.quoted_schema);
  for (const auto& item : *unique) {
    // Each unique key is a bare array. Wrapping it as the columns member of a small object lets
    // read_names, which looks up a key, read it.
    Json holder = {{"columns", item}};
    if (!read_names(holder, "columns", table.unique_keys.emplace_back())) return false;
  }
  for (const auto& item : *foreign_keys) {
    ForeignKey& key = table.foreign_keys.emplace_back();
    if (!read_names(item, "columns", key.columns) ||
        !read(item, "referencedTable", key.referenced_table) ||
        !read_names(item, "referencedColumns", key.referenced_columns) ||
        !read(item, "deferrable", key.deferrable) ||
        !read(item, "initiallyDeferred", key.initially_deferred)) {
      return false;
    }
  }
  for (const auto& item : *checks) {
    CheckConstraint& check = table.checks.emplace_back();
    const Json* rules = list(item, "rules");
    if (rules == nullptr || !read(item, "expression", check.expression)) return false;
    for (const auto& rule : *rules) {
      if (!read_rule(rule, check.rules.emplace_back())) return false;
    }
  }
  return true;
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
  // Kept before tables had their constraints: the table's own name, keys from its columns.
  if (const Json* constraints = member(json, "constraints")) {
    return read_constraints(*constraints, table);
  }
  table.local_name = table.name;
  // Primary key columns come in column order: columns id (key), name, tenant (key) give [id,
  // tenant].
  for (const auto& column : table.columns) {
    if (column.primary_key) table.primary_key.push_back(column.name);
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
  // Invalid UTF-8 is replaced instead of throwing. The text is written whole to a .tmp sibling and
  // renamed over the path, so a reader sees either the old file or the new one.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  fs::path temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed write leaves the stream in a failed state, which flush reports.
    if (!out.flush()) return false;
  }
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

std::optional<Json> read_data_file(const fs::path& path) {
  std::error_code error;
  // Only a file known not to exist gives nullopt. If the existence check itself fails, file_size
  // fails too and the file counts as unreadable.
  if (!fs::exists(path, error) && !error) return std::nullopt;
  const auto size = fs::file_size(path, error);
  // A size error or a file over kMaxDataFileBytes returns a discarded value, the same marker the
  // parser gives for bad JSON, so callers test one case.
  if (error || size > kMaxDataFileBytes) return Json(Json::value_t::discarded);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Json(Json::value_t::discarded);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // With exceptions off, malformed text yields a discarded value instead of throwing.
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

void set_aside(const fs::path& path) {
  fs::path aside = path;
  // The suffix adds file_time's compact UTC time to the full file name, so failures at different
  // seconds do not overwrite each other's copies.
  aside += ".unreadable-" + file_time();
  std::error_code error;
  fs::rename(path, aside, error);
  // Either way the file is not used; the message says whether it was moved aside.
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

// Gives nullptr when the value is not an object or lacks the key; list also rejects a value that
// is not an array.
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
                      {"columns", std::move(columns)},
                      {"constraints", constraints_json(table)}});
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
  // An empty tables list fails the schema, while an empty relationships list is allowed. Entries
  // are appended as they are read, so after a failure the schema holds a partial copy.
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
