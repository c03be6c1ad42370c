// The stand-in Bridge's table classifier on the shapes schemas come in: names within named
// schemas, run-together names, names that only say how rows are kept, and the tables of a
// public clinical model.
#include "schema/table_classifier.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "population_fixtures.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

std::map<std::string, std::string> classes_of(const Schema& schema) {
  std::map<std::string, std::string> classes;
  for (const auto& table : schema.tables) classes[table.name] = table.classification;
  return classes;
}

TEST(TableClassifier, NamesWhatATableHolds) {
  struct Case {
    std::string ddl;  // one CREATE TABLE
    std::string classification;
  };
  const Case cases[] = {
      // The schema's name says nothing of the table: "patient.notes" holds notes.
      {"CREATE TABLE patient.notes (id INT PRIMARY KEY, body TEXT)", "Unknown"},
      {"CREATE TABLE hosp.labevents (labevent_id INT PRIMARY KEY, itemid INT)", "Lab"},
      {"CREATE TABLE hosp.microbiologyevents (id INT PRIMARY KEY)", "Lab"},
      {"CREATE TABLE icu.icustays (stay_id INT PRIMARY KEY, intime TIMESTAMP)", "Encounter"},
      {"CREATE TABLE hosp.admissions (hadm_id INT PRIMARY KEY)", "Encounter"},
      {"CREATE TABLE hosp.transfers (transfer_id INT PRIMARY KEY)", "Encounter"},
      {"CREATE TABLE hosp.diagnoses_icd (subject_id INT, icd_code VARCHAR(7))", "Diagnosis"},
      {"CREATE TABLE hosp.procedures_icd (subject_id INT, icd_code VARCHAR(7))", "Procedure"},
      {"CREATE TABLE icu.caregiver (caregiver_id INT PRIMARY KEY)", "Provider"},
      {"CREATE TABLE visit_occurrence (visit_occurrence_id INT PRIMARY KEY)", "Encounter"},
      {"CREATE TABLE condition_occurrence (condition_occurrence_id INT PRIMARY KEY)", "Diagnosis"},
      {"CREATE TABLE procedure_occurrence (procedure_occurrence_id INT PRIMARY KEY)", "Procedure"},
      {"CREATE TABLE measurement (measurement_id INT PRIMARY KEY)", "Lab"},
      {"CREATE TABLE drug_exposure (drug_exposure_id INT PRIMARY KEY)", "Medication"},
      // A span of time under observation is no result.
      {"CREATE TABLE observation_period (observation_period_id INT PRIMARY KEY)", "Unknown"},
      // An ending that only says how rows are kept does not make a kind of an unknown word.
      {"CREATE TABLE chartevents (id INT PRIMARY KEY, charttime TIMESTAMP)", "Unknown"},
      // No name to go by: the columns tell.
      {"CREATE TABLE readings (id INT PRIMARY KEY, valuenum FLOAT, valueuom TEXT)", "Lab"},
      {"CREATE TABLE stays (id INT PRIMARY KEY)", "Encounter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ddl);
    const Schema schema = schema_of(c.ddl + ";");
    ASSERT_EQ(schema.tables.size(), 1u);
    EXPECT_EQ(schema.tables[0].classification, c.classification);
  }
}

TEST(TableClassifier, ANeutralEndingKeepsTheConfidenceOfTheWordBeforeIt) {
  const Schema schema = schema_of(
      "CREATE TABLE condition_occurrence (id INT PRIMARY KEY);\n"
      "CREATE TABLE condition_era (id INT PRIMARY KEY);\n"
      "CREATE TABLE conditions (id INT PRIMARY KEY);");
  ASSERT_EQ(schema.tables.size(), 3u);
  EXPECT_GT(schema.tables[0].confidence, schema.tables[1].confidence);
  EXPECT_GT(schema.tables[2].confidence, schema.tables[0].confidence);
}

TEST(TableClassifier, ClassifiesThePublicClinicalModelByWhatItsTablesHold) {
  const auto classes = classes_of(schema_of(ddl_fixture("public/omop-cdm-5.4-postgresql.sql")));
  const std::map<std::string, std::string> expected = {
      {"person", "Patient"},
      {"visit_occurrence", "Encounter"},
      {"visit_detail", "Encounter"},
      {"condition_occurrence", "Diagnosis"},
      {"procedure_occurrence", "Procedure"},
      {"drug_exposure", "Medication"},
      {"measurement", "Lab"},
      {"observation_period", "Unknown"},
      {"provider", "Provider"},
      {"payer_plan_period", "Insurance"},
      {"concept", "Unknown"},
  };
  for (const auto& [table, classification] : expected) {
    ASSERT_EQ(classes.count(table), 1u) << table;
    EXPECT_EQ(classes.at(table), classification) << table;
  }
}

}  // namespace
