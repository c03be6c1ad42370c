#pragma once
// The synthetic population of a schema: patients with demographics, diagnoses and lab results,
// and rows for every table of the schema drawn from them. Everything follows from the schema
// and the generation settings: the same seed gives the same population, so nothing needs to be
// kept between generating, summarising and rendering.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "schema/provider.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

enum class PopulationFormat { Sql, Csv, Hl7, Fhir };

// "sql", "csv", "hl7" or "fhir"; anything else is nullopt.
std::optional<PopulationFormat> population_format_named(std::string_view name);
std::string_view population_format_name(PopulationFormat format);

inline constexpr std::size_t kMaxPopulationCount = 100'000;

struct GenerationSpec {
  std::size_t count = 0;  // patients, 1 to kMaxPopulationCount
  PopulationFormat format = PopulationFormat::Sql;
  std::uint64_t seed = 0;
  std::string geographic_focus;   // a state's full name; "" for national
  std::string edge_case_profile;  // "pediatric", "geriatric", "oncology", "maternal"; "" none
  std::string profile;            // a learned profile's name; "" none
};

struct Tally {
  std::string label;
  std::size_t count = 0;
};

struct TableRows {
  std::string table;
  std::size_t rows = 0;
};

// What generating a population counted: the diagnoses and lab results that its files hold.
struct PopulationSummary {
  std::size_t total_patients = 0;
  std::size_t total_diagnoses = 0;
  std::size_t total_lab_results = 0;
  std::vector<Tally> age_groups;      // "0-17", "18-34", "35-49", "50-64", "65+", in that order
  std::vector<Tally> sexes;           // fixed order
  std::vector<Tally> races;           // fixed order
  std::vector<Tally> top_diagnoses;   // at most 10, most frequent first
  std::vector<TableRows> table_rows;  // every table, in insert order
};

// Called with the number of patients generated so far, after every batch; answering false
// stops the run.
using GenerationProgress = std::function<bool(std::size_t generated)>;

// Generates the population and counts it. Fails on a schema without tables, a count out of
// range, or when `progress` stopped the run (the error then is "stopped").
Expected<PopulationSummary> generate_population(const Schema& schema, const GenerationSpec& spec,
                                                const GenerationProgress& progress);

// {totalPatients, totalDiagnoses, totalLabResults, ageGroupDistribution, sexDistribution,
// raceDistribution, topDiagnoses}, the distributions' keys in the summary's order.
nlohmann::ordered_json analytics_json(const PopulationSummary& summary);

// The schema's tables with every referenced table before the tables that refer to it (ties
// and cycles in schema order; a table referring to itself counts once).
std::vector<std::string> insert_order(const Schema& schema);

struct PopulationFile {
  std::string name;
  std::string text;
};

// The population written in `format`: "sql" one script of INSERTs in insert order, "csv" one
// file per table ("{table}.csv", insert order), "hl7" one stream of ADT messages, "fhir" one R4
// Bundle of type "collection". Every format holds the same patients, the schema's encounters
// as visits, and diagnoses and lab results only when the schema has tables for them.
Expected<std::vector<PopulationFile>> render_population(const Schema& schema,
                                                        const GenerationSpec& spec,
                                                        PopulationFormat format);

// The seed plan's SQL for the provider's dialect: a transaction with the first
// `rows_per_table` INSERTs of every table in insert order, names quoted for the provider, then
// the UPDATEs that set the keys of a cycle those rows are written without.
std::string seed_sql_preview(const Schema& schema, const GenerationSpec& spec, Provider provider,
                             std::size_t rows_per_table);

}  // namespace corvane_standins::bridge
