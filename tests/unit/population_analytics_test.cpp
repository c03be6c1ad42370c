// The stand-in Bridge's analytics agree with the rows it writes: the diagnoses and lab results
// it counts are those the schema's tables hold, wherever the schema keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "population/population_render.hpp"
#include "population_fixtures.hpp"
#include "population_formats.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

// Returns the row count that the summary lists for the table whose name matches `table` exactly,
// as the schema names it (for example "hosp.labevents"). When no entry matches, it records a
// non-fatal failure and returns 0, so the caller's comparison with a positive total fails as well.
std::size_t rows_of(const PopulationSummary& summary, const std::string& table) {
  for (const auto& entry : summary.table_rows) {
    if (entry.table == table) return entry.rows;
  }
  ADD_FAILURE() << "no table " << table;
  return 0;
}

// Lab results and diagnoses of a hospital database in named schemas, its tables named as that
// database names them.
const std::string kNamedSchemas = R"sql(
CREATE SCHEMA hosp;
CREATE SCHEMA icu;
CREATE TABLE hosp.patients (subject_id INTEGER PRIMARY KEY, gender CHAR(1) NOT NULL,
  anchor_age SMALLINT);
CREATE TABLE hosp.admissions (hadm_id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES hosp.patients (subject_id),
  admittime TIMESTAMP NOT NULL, dischtime TIMESTAMP);
CREATE TABLE hosp.diagnoses_icd (subject_id INTEGER NOT NULL REFERENCES hosp.patients,
  hadm_id INTEGER NOT NULL REFERENCES hosp.admissions, seq_num INTEGER NOT NULL,
  icd_code VARCHAR(7), PRIMARY KEY (hadm_id, seq_num));
CREATE TABLE hosp.labevents (labevent_id INTEGER PRIMARY KEY,
  subject_id INTEGER NOT NULL REFERENCES hosp.patients, hadm_id INTEGER REFERENCES hosp.admissions,
  itemid INTEGER NOT NULL, charttime TIMESTAMP, valuenum DOUBLE PRECISION, valueuom VARCHAR(20));
CREATE TABLE icu.icustays (stay_id INTEGER PRIMARY KEY,
  hadm_id INTEGER NOT NULL REFERENCES hosp.admissions, intime TIMESTAMP, outtime TIMESTAMP);
)sql";

// Three schemas keep diagnoses and lab results in differently named tables: plain names,
// schema-qualified names and the public model's condition and measurement tables. In each, the
// totals must be positive and must equal the rows that the summary reports for exactly those
// tables.
TEST(PopulationAnalytics, CountsTheDiagnosesAndLabResultsTheTablesHold) {
  struct Case {
    std::string name;
    Schema schema;
    std::string diagnoses;  // the table that holds them
    std::string labs;
  };
  const Case cases[] = {
      {"hospital-ehr", library_schema("hospital-ehr"), "diagnoses", "lab_results"},
      {"named schemas", schema_of(kNamedSchemas), "hosp.diagnoses_icd", "hosp.labevents"},
      {"public clinical model", schema_of(ddl_fixture("public/omop-cdm-5.4-postgresql.sql")),
       "condition_occurrence", "measurement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 150 patients with seed 5.
    const PopulationSummary summary = summarise(c.schema, spec_of(150, 5));
    EXPECT_GT(summary.total_diagnoses, 0u);
    EXPECT_GT(summary.total_lab_results, 0u);
    EXPECT_EQ(summary.total_diagnoses, rows_of(summary, c.diagnoses));
    EXPECT_EQ(summary.total_lab_results, rows_of(summary, c.labs));
  }
}

// clinic-demo has no diagnoses table, so each encounter's reason_code stands for one diagnosis.
// The CSV, rendered with the same spec as the summary, is read back to recount them.
TEST(PopulationAnalytics, CountsTheReasonsOfVisitsWhereNoTableHoldsDiagnoses) {
  const Schema schema = library_schema("clinic-demo");
  const GenerationSpec spec = spec_of(200, 3);
  const PopulationSummary summary = summarise(schema, spec);
  auto files = render_population(schema, spec, PopulationFormat::Csv);
  ASSERT_TRUE(files.ok());
  std::vector<std::vector<std::string>> encounters;
  for (const auto& file : files.value()) {
    // read_csv appends, so the rows of every file whose name contains "encounters" land in one
    // list.
    if (file.name.find("encounters") != std::string::npos) {
      ASSERT_TRUE(read_csv(file.text, encounters));
    }
  }
  // The header and at least one encounter.
  ASSERT_GT(encounters.size(), 1u);
  const auto& header = encounters[0];
  // std::find gives end() for a missing column, so the index equals header.size() and the next
  // assertion stops the test.
  const auto reason_column = static_cast<std::size_t>(
      std::find(header.begin(), header.end(), "reason_code") - header.begin());
  ASSERT_LT(reason_column, header.size());
  std::map<std::string, std::size_t> by_label;
  // Every encounter must carry a code found in conditions(); the codes are tallied by that
  // condition's label, which is what the summary's top list reports.
  for (std::size_t r = 1; r < encounters.size(); ++r) {
    const std::string& code = encounters[r][reason_column];
    ASSERT_FALSE(code.empty()) << r;
    const auto all = conditions();
    const auto condition = std::find_if(all.begin(), all.end(),
                                        [&](const Condition& known) { return known.code == code; });
    ASSERT_NE(condition, all.end()) << code;
    ++by_label[std::string(condition->label)];
  }
  // One diagnosis per encounter row, the header excluded.
  EXPECT_EQ(summary.total_diagnoses, encounters.size() - 1);
  ASSERT_FALSE(summary.top_diagnoses.empty());
  // by_label[] yields 0 for a label it never saw, so a top entry absent from the CSV must also
  // have count 0.
  for (const auto& tally : summary.top_diagnoses) EXPECT_EQ(tally.count, by_label[tally.label]);
  // The top list holds at most 10 labels, or all of them when there are fewer.
  EXPECT_EQ(summary.top_diagnoses.size(), std::min<std::size_t>(10, by_label.size()));
}

}  // namespace
