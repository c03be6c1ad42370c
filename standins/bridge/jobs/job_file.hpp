#pragma once
// A generation job as a file in the stand-in's data folder: its request (the schema it was
// started for and its settings, seed included) and how it stands. The population itself is not
// kept: it follows from the request and is drawn again when asked for.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "population/population_generator.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct JobRecord {
  std::string id;
  std::string status;  // "pending", "running", "complete", "failed", "cancelled"
  std::string started_at;
  std::string completed_at;
  std::string error;
  std::optional<std::size_t> validation_errors;  // rows that break a constraint, once checked
  Schema schema;
  GenerationSpec spec;
};

// "{id}.json" in `folder`, written whole to a temporary file first and then renamed over the
// old one. False when it cannot be written.
bool save_job(const std::filesystem::path& folder, const JobRecord& job);

// Every job file of `folder` that reads back whole and checks; others are left alone.
std::vector<JobRecord> load_jobs(const std::filesystem::path& folder);

// ALDREM_STANDIN_DATA_DIR when set, else ".aldrem/bridge/standin" in the home folder (or in
// the current folder without one).
std::filesystem::path standin_data_folder();

}  // namespace corvane_standins::bridge
