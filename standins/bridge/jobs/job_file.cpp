/*
 * Writes a job record as one JSON object in the data folder and reads such objects back, checking
 * every field. save_job builds the object from a version number, the job's fields, a nested
 * request and the stored schema, and write_data_file puts it at "{id}.json". load_jobs walks the
 * folder and keeps only what read_job accepts. read_job rejects any file whose version differs,
 * whose id is not an identifier or does not match its file name, whose request or schema does not
 * read back, or whose status is not one of the five known ones. standin_data_folder picks the
 * folder.
 */
#include "jobs/job_file.hpp"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/data_file.hpp"
#include "jobs/request_fields.hpp"

namespace corvane_standins::bridge {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Written into every file and required to match on reading, so a file with any other version is
// skipped by load_jobs rather than misread.
constexpr int kVersion = 1;

bool read_spec(const Json& json, GenerationSpec& spec) {
  // Read as a 64-bit value so that an out-of-range count fails the 1 to kMaxPopulationCount check
  // before it is narrowed to size_t.
  std::uint64_t count = 0;
  std::string format;
  if (!read(json, "count", count) || count < 1 || count > kMaxPopulationCount ||
      !read(json, "format", format) || !read(json, "seed", spec.seed) ||
      !read(json, "geographicFocus", spec.geographic_focus) ||
      !read(json, "edgeCaseProfile", spec.edge_case_profile) ||
      !read(json, "profile", spec.profile)) {
    return false;
  }
  // The format is stored by name; a name that population_format_named does not know makes the
  // whole request, and so the job, unreadable.
  const auto named = population_format_named(format);
  if (!named) return false;
  spec.count = static_cast<std::size_t>(count);
  spec.format = *named;
  return true;
}

std::optional<JobRecord> read_job(const fs::path& path) {
  const std::optional<Json> read_back = read_data_file(path);
  if (!read_back) return std::nullopt;
  const Json& json = *read_back;
  std::uint64_t version = 0;
  JobRecord job;
  const Json* request = member(json, "request");
  const Json* schema = member(json, "schema");
  // A file renamed or copied under another name fails the filename check, so a loaded job's id
  // always names the file that save_job would write it back to.
  if (json.is_discarded() || !read(json, "version", version) || version != kVersion ||
      !read(json, "id", job.id) || !is_identifier(job.id) || path.filename() != job.id + ".json" ||
      !read(json, "status", job.status) || !read(json, "startedAt", job.started_at) ||
      !read(json, "completedAt", job.completed_at) || !read(json, "error", job.error) ||
      request == nullptr || !read_spec(*request, job.spec) || schema == nullptr ||
      !read_schema(*schema, job.schema)) {
    return std::nullopt;
  }
  // The count is optional: its absence means the rows were never checked. A value that is not an
  // unsigned number rejects the whole file.
  if (const Json* errors = member(json, "validationErrorCount")) {
    if (!errors->is_number_unsigned()) return std::nullopt;
    job.validation_errors = errors->get<std::size_t>();
  }
  const bool known = job.status == "pending" || job.status == "running" ||
                     job.status == "complete" || job.status == "failed" ||
                     job.status == "cancelled";
  if (!known) return std::nullopt;
  return job;
}

}  // namespace

bool save_job(const fs::path& folder, const JobRecord& job) {
  Json request = {{"count", job.spec.count},
                  {"format", population_format_name(job.spec.format)},
                  {"seed", job.spec.seed},
                  {"geographicFocus", job.spec.geographic_focus},
                  {"edgeCaseProfile", job.spec.edge_case_profile},
                  {"profile", job.spec.profile}};
  Json json = {{"version", kVersion},
               {"id", job.id},
               {"status", job.status},
               {"startedAt", job.started_at},
               {"completedAt", job.completed_at},
               {"error", job.error},
               {"request", std::move(request)},
               {"schema", schema_store_json(job.schema)}};
  if (job.validation_errors) json["validationErrorCount"] = *job.validation_errors;
  return write_data_file(folder / (job.id + ".json"), json);
}

std::vector<JobRecord> load_jobs(const fs::path& folder) {
  std::vector<JobRecord> jobs;
  std::error_code error;
  // An error opening or stepping the folder ends the walk quietly, so a missing folder gives an
  // empty list; jobs read before the error are kept.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // If is_regular_file fails it sets `error`, and the loop's !error condition then ends the walk
    // after this skip.
    if (it->path().extension() != ".json" || !it->is_regular_file(error)) continue;
    if (auto job = read_job(it->path())) jobs.push_back(std::move(*job));
  }
  return jobs;
}

fs::path standin_data_folder() {
  const char* set = std::getenv("ALDREM_STANDIN_DATA_DIR");
  // An empty value counts as unset.
  if (set != nullptr && *set != '\0') return fs::path(set);
  const char* home = std::getenv("HOME");
  // Without a usable HOME the folder is made relative to the current directory.
  const fs::path base = home != nullptr && *home != '\0' ? fs::path(home) : fs::path(".");
  return base / ".aldrem" / "bridge" / "standin";
}

}  // namespace corvane_standins::bridge
