/*
 * Validates a generation request, generates the population patient by patient through
 * `PopulationRows`, and tallies demographics, diagnoses and lab results into a
 * `PopulationSummary`, reporting progress every thousand patients. It also maps format names both
 * ways through one table and lists the schema's tables in insert order. Counts are kept in vectors
 * indexed by the age group, sex and race enum values and by condition index, so each vector's size
 * must match the label list it is later paired with.
 */
#include "population/population_generator.hpp"

#include <algorithm>

#include "core/name_table.hpp"
#include "population/population_rows.hpp"
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

// Patients between two progress reports.
constexpr std::size_t kBatch = 1000;

// One table serves both parsing and naming formats, so the two directions cannot disagree.
constexpr Named<PopulationFormat> kFormatNames[] = {{PopulationFormat::Sql, "sql"},
                                                    {PopulationFormat::Csv, "csv"},
                                                    {PopulationFormat::Hl7, "hl7"},
                                                    {PopulationFormat::Fhir, "fhir"}};

// Pairs label i with counts[i]; `counts` must be at least as long as `labels`.
std::vector<Tally> tallies(std::span<const std::string_view> labels,
                           const std::vector<std::size_t>& counts) {
  std::vector<Tally> list;
  for (std::size_t i = 0; i < labels.size(); ++i)
    list.push_back({std::string(labels[i]), counts[i]});
  return list;
}

// At most ten, most frequent first, ties by label.
std::vector<Tally> top_diagnoses(const std::vector<std::size_t>& counts) {
  // Conditions never drawn are dropped; e.g. counts 5, 5, 9 for labels B, A, C give C 9, A 5, B 5.
  std::vector<Tally> list;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] > 0) list.push_back({std::string(conditions()[i].label), counts[i]});
  }
  std::sort(list.begin(), list.end(), [](const Tally& a, const Tally& b) {
    return a.count != b.count ? a.count > b.count : a.label < b.label;
  });
  if (list.size() > 10) list.resize(10);
  return list;
}

}  // namespace

std::optional<PopulationFormat> population_format_named(std::string_view name) {
  return value_named(kFormatNames, name);
}

std::string_view population_format_name(PopulationFormat format) {
  return name_of(kFormatNames, format);
}

std::optional<Error> generation_problem(const Schema& schema, const GenerationSpec& spec) {
  if (schema.tables.empty()) return Error{"The schema has no tables"};
  // Both ends are checked: a count of 0 and one of kMaxPopulationCount plus 1 both fail.
  if (spec.count < 1 || spec.count > kMaxPopulationCount) {
    return Error{"The count must be between 1 and " + std::to_string(kMaxPopulationCount)};
  }
  return std::nullopt;
}

Expected<PopulationSummary> generate_population(const Schema& schema, const GenerationSpec& spec,
                                                const GenerationProgress& progress) {
  // Validation runs again here so a direct call fails on the same input with the same message.
  if (auto problem = generation_problem(schema, spec)) return *problem;
  auto plan = plan_population(schema, spec.count);
  // A schema the planner cannot lay out fails here, its error passed through unchanged.
  if (!plan) return plan.error();
  PopulationRows rows(*plan, spec);
  PopulationSummary summary;
  std::vector<std::size_t> ages(kAgeGroups.size(), 0);
  std::vector<std::size_t> sexes(kSexes.size(), 0);
  std::vector<std::size_t> races(kRaces.size(), 0);
  std::vector<std::size_t> diagnoses(conditions().size(), 0);
  for (std::size_t i = 0; i < spec.count; ++i) {
    const Patient& patient = rows.add_patient(i, false).patient;
    ++ages[static_cast<std::size_t>(patient.age_group)];
    ++sexes[static_cast<std::size_t>(patient.sex)];
    ++races[static_cast<std::size_t>(patient.race)];
    // Each drawn diagnosis adds to its condition's count, while the summary's total adds
    // `diagnosis_count`.
    for (const auto& draw : patient.diagnoses()) ++diagnoses[draw.condition];
    summary.total_diagnoses += patient.diagnosis_count;
    summary.total_lab_results += patient.lab_count;
    const std::size_t done = i + 1;
    // Progress fires at every multiple of kBatch and once at the end, e.g. 2500 patients report
    // 1000, 2000 and 2500; a false answer abandons the run with no summary, and with no callback
    // the run never stops early.
    if ((done % kBatch == 0 || done == spec.count) && progress && !progress(done)) {
      return Error{"stopped"};
    }
  }
  summary.total_patients = spec.count;
  summary.age_groups = tallies(kAgeGroups, ages);
  summary.sexes = tallies(kSexes, sexes);
  summary.races = tallies(kRaces, races);
  summary.top_diagnoses = top_diagnoses(diagnoses);
  // Row totals are read per table in the plan's order only after every patient has been added.
  for (std::size_t t = 0; t < plan->tables.size(); ++t) {
    summary.table_rows.push_back({plan->tables[t].table->name, rows.total(t)});
  }
  return summary;
}

std::vector<std::string> insert_order(const Schema& schema) {
  std::vector<std::string> names;
  // Turns the table indices from `insert_positions` back into names.
  for (const std::size_t index : insert_positions(schema))
    names.push_back(schema.tables[index].name);
  return names;
}

}  // namespace corvane_standins::bridge
