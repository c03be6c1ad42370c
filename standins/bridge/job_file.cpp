/*
 * Saves generation jobs as one JSON file per job in a folder and reads them back. `save_job` turns
 * a `JobRecord` (its settings under "request", its schema under "schema", plus a version number)
 * into text, writes it beside its final name and renames it into place. `load_jobs` walks the
 * folder and keeps each ".json" file that `read_job` accepts. Reading goes through `member`,
 * `read` and `list`, which answer nullptr or false instead of throwing on a missing key or a wrong
 * JSON type, so one damaged file drops only that job. The writer and the readers must agree on
 * every key name and on `kVersion`.
 */
#include "job_file.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <type_traits>

#include "request_fields.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// `read_job` skips any file whose "version" differs from this, so a change to the stored layout
// has to raise it.
constexpr int kVersion = 1;
// Far above any schema the stand-in accepts.
constexpr std::uintmax_t kMaxFileBytes = 64ULL * 1024 * 1024;

// These keys must match the ones `read_column` asks for; a column written without any one of them
// would make the whole file unreadable.
Json column_json(const Column& column) {
  return {{"name", column.name},
          {"dataType", column.data_type},
          {"isPrimaryKey", column.primary_key},
          {"isForeignKey", column.foreign_key},
          {"referencedTable", column.referenced_table},
          {"referencedColumn", column.referenced_column},
          {"nullable", column.nullable}};
}

// `read_schema` requires both the "tables" and the "relationships" arrays, so both are always
// written, even when there are no relationships.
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

// Typed reads that fail instead of throwing: the file may have been changed by anyone.
const Json* member(const Json& object, const char* key) {
  // Arrays, strings and the discarded value of a failed parse have no members, so they answer
  // nullptr before `find` is used on them.
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// For `std::uint64_t` only unsigned JSON numbers pass, so a negative or fractional "count" or
// "seed" is refused; for `double` any number passes, integers included.
template <class T>
bool holds(const Json& value) {
  if constexpr (std::is_same_v<T, std::string>) return value.is_string();
  if constexpr (std::is_same_v<T, bool>) return value.is_boolean();
  if constexpr (std::is_same_v<T, std::uint64_t>) return value.is_number_unsigned();
  if constexpr (std::is_same_v<T, double>) return value.is_number();
}

// `out` is assigned only on success. Callers chain reads with &&, so the first missing or mistyped
// key stops the rest and the record is dropped as a whole.
template <class T>
bool read(const Json& object, const char* key, T& out) {
  const Json* value = member(object, key);
  if (value == nullptr || !holds<T>(*value)) return false;
  out = value->get<T>();
  return true;
}

const Json* list(const Json& object, const char* key) {
  const Json* value = member(object, key);
  return value != nullptr && value->is_array() ? value : nullptr;
}

// Every key is required: a column lacking, say, "referencedColumn" fails, even when it is no
// foreign key.
bool read_column(const Json& json, Column& column) {
  return read(json, "name", column.name) && read(json, "dataType", column.data_type) &&
         read(json, "isPrimaryKey", column.primary_key) &&
         read(json, "isForeignKey", column.foreign_key) &&
         read(json, "referencedTable", column.referenced_table) &&
         read(json, "referencedColumn", column.referenced_column) &&
         read(json, "nullable", column.nullable);
}

// The caller passes a freshly emplaced element, so a failed table remains half-filled in
// `schema.tables`; that is harmless only because the whole job is then refused.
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
    // Any non-string entry refuses the relationship, e.g. ["customer_id", 7].
    if (!key.is_string()) return false;
    relationship.from_columns.push_back(key.get<std::string>());
  }
  return true;
}

bool read_schema(const Json& json, Schema& schema) {
  const Json* tables = list(json, "tables");
  const Json* relationships = list(json, "relationships");
  // An empty "tables" array is refused, while an empty "relationships" array is accepted.
  if (tables == nullptr || relationships == nullptr || tables->empty()) return false;
  for (const auto& item : *tables) {
    if (!read_table(item, schema.tables.emplace_back())) return false;
  }
  for (const auto& item : *relationships) {
    if (!read_relationship(item, schema.relationships.emplace_back())) return false;
  }
  return true;
}

bool read_spec(const Json& json, GenerationSpec& spec) {
  std::uint64_t count = 0;
  std::string format;
  // The count is range-checked as a 64-bit value before it is narrowed to `size_t`, so both 0 and
  // kMaxPopulationCount + 1 are refused.
  if (!read(json, "count", count) || count < 1 || count > kMaxPopulationCount ||
      !read(json, "format", format) || !read(json, "seed", spec.seed) ||
      !read(json, "geographicFocus", spec.geographic_focus) ||
      !read(json, "edgeCaseProfile", spec.edge_case_profile) ||
      !read(json, "profile", spec.profile)) {
    return false;
  }
  // The format is stored by name; a name that `population_format_named` does not know refuses the
  // job.
  const auto named = population_format_named(format);
  if (!named) return false;
  spec.count = static_cast<std::size_t>(count);
  spec.format = *named;
  return true;
}

std::optional<JobRecord> read_job(const fs::path& path) {
  std::error_code error;
  // The size is checked before anything is read, so an oversized file is never loaded. A
  // `file_size` error, such as a file that vanished after the folder was listed, also skips it.
  const auto size = fs::file_size(path, error);
  if (error || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // With exceptions off, bad JSON yields a discarded value; the condition below tests that first,
  // and `member` answers nullptr on it because it is not an object.
  const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  std::uint64_t version = 0;
  JobRecord job;
  const Json* request = member(json, "request");
  const Json* schema = member(json, "schema");
  // The id must be an identifier and must match the file name: "job-3-0a1b2c.json" has to hold id
  // "job-3-0a1b2c", so a copied or renamed file is skipped.
  if (json.is_discarded() || !read(json, "version", version) || version != kVersion ||
      !read(json, "id", job.id) || !is_identifier(job.id) || path.filename() != job.id + ".json" ||
      !read(json, "status", job.status) || !read(json, "startedAt", job.started_at) ||
      !read(json, "completedAt", job.completed_at) || !read(json, "error", job.error) ||
      request == nullptr || !read_spec(*request, job.spec) || schema == nullptr ||
      !read_schema(*schema, job.schema)) {
    return std::nullopt;
  }
  // Only the five statuses the job store uses are accepted; any other text drops the job.
  const bool known = job.status == "pending" || job.status == "running" ||
                     job.status == "complete" || job.status == "failed" ||
                     job.status == "cancelled";
  if (!known) return std::nullopt;
  return job;
}

}  // namespace

// Writes "<id>.json.tmp" and then renames it over "<id>.json", so the final name only ever
// receives a fully flushed file. Answers false when the write fails.
bool save_job(const fs::path& folder, const JobRecord& job) {
  Json request = {{"count", job.spec.count},
                  {"format", population_format_name(job.spec.format)},
                  {"seed", job.spec.seed},
                  {"geographicFocus", job.spec.geographic_focus},
                  {"edgeCaseProfile", job.spec.edge_case_profile},
                  {"profile", job.spec.profile}};
  const Json json = {{"version", kVersion},
                     {"id", job.id},
                     {"status", job.status},
                     {"startedAt", job.started_at},
                     {"completedAt", job.completed_at},
                     {"error", job.error},
                     {"request", std::move(request)},
                     {"schema", schema_store_json(job.schema)}};
  // Invalid UTF-8 in any string is replaced instead of making `dump` throw; the file ends with a
  // newline.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::error_code error;
  // The error from `create_directories` is not checked itself: if the folder cannot be made, the
  // stream below fails to open and `flush` reports it.
  fs::create_directories(folder, error);
  const fs::path path = folder / (job.id + ".json");
  const fs::path temporary = folder / (job.id + ".json.tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.flush()) return false;
  }
  // The rename replaces any earlier file of the same job.
  fs::rename(temporary, path, error);
  if (error) fs::remove(temporary, error);
  return !error;
}

std::vector<JobRecord> load_jobs(const fs::path& folder) {
  std::vector<JobRecord> jobs;
  std::error_code error;
  // An unreadable or missing folder answers an empty list. An error while iterating ends the loop
  // and keeps the jobs read so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Leftover ".json.tmp" files have the extension ".tmp" and are skipped here, as is a directory
    // named like a job file.
    if (it->path().extension() != ".json" || !it->is_regular_file(error)) continue;
    if (auto job = read_job(it->path())) jobs.push_back(std::move(*job));
  }
  return jobs;
}

// A non-empty ALDREM_STANDIN_DATA_DIR wins. Otherwise the folder is $HOME/.aldrem/bridge/standin,
// or the same path below the working directory when HOME is unset or empty.
fs::path standin_data_folder() {
  const char* set = std::getenv("ALDREM_STANDIN_DATA_DIR");
  if (set != nullptr && *set != '\0') return fs::path(set);
  const char* home = std::getenv("HOME");
  const fs::path base = home != nullptr && *home != '\0' ? fs::path(home) : fs::path(".");
  return base / ".aldrem" / "bridge" / "standin";
}

}  // namespace corvane_standins::bridge
