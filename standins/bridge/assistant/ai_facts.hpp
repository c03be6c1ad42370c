#pragma once
// What the scripted assistant knows: a copy of the stand-in's own state taken at one moment
// (the current schema, the last complete job, the last seed dry run).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_store.hpp"
#include "population/population_state.hpp"

namespace corvane_standins::bridge {

struct LastJob {
  std::vector<TableRowCount> tables;  // in insert order
  std::size_t total_rows = 0;
  std::size_t relationships = 0;
};

struct AssistantFacts {
  std::optional<Schema> schema;
  std::string source;  // where the schema came from, "" without one
  std::optional<LastJob> last_job;
  std::optional<DryRunRecord> last_dry_run;
};

AssistantFacts gather_facts(PopulationState& state, const JobStore& jobs);

// The table of the schema named `name` (compared without case), or nullptr.
const Table* table_named(const Schema& schema, const std::string& name);

// "patients.id", "visits.patient_id → patients" and so on, as one text per key.
std::vector<std::string> primary_keys(const Table& table);
std::vector<std::string> foreign_keys(const Table& table);

std::size_t total_rows(const std::vector<TableRowCount>& tables);

// `text` with its ASCII letters in lower case.
std::string lower_text(std::string_view text);

}  // namespace corvane_standins::bridge
