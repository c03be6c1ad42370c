// The stand-in's checks of generated rows against the schema's constraints: rows that break
// each kind of constraint are counted, and the populations it makes of the samples break none.
#include "population/population_checks.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "population_fixtures.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

const char* const kWardsDdl = R"(
CREATE TABLE wards (
  code CHAR(3) PRIMARY KEY,
  name VARCHAR(5) NOT NULL UNIQUE,
  beds INT CHECK (beds BETWEEN 1 AND 40),
  kind TEXT CHECK (kind IN ('icu', 'general'))
);
CREATE TABLE beds (
  ward CHAR(3) NOT NULL REFERENCES wards (code),
  bed INT NOT NULL,
  PRIMARY KEY (ward, bed)
);
CREATE TABLE stays (
  id INT PRIMARY KEY,
  ward CHAR(3),
  bed INT,
  FOREIGN KEY (ward, bed) REFERENCES beds (ward, bed)
);
)";

// A cell of a hand-made row: "" is NULL, a leading "#" a number, anything else text.
Value cell(const std::string& text) {
  if (text.empty()) return {};
  if (text[0] == '#') return {Value::Kind::Number, text.substr(1)};
  return {Value::Kind::Text, text};
}

struct Row {
  std::string table;
  std::vector<std::string> cells;
};

// The rows checked in the order given, with the plan places found by table name.
PopulationChecks checked(const Schema& schema, const std::vector<Row>& rows) {
  auto plan = plan_population(schema, 1);
  EXPECT_TRUE(plan.ok());
  std::map<std::string, std::size_t> place;
  for (std::size_t t = 0; t < plan.value().tables.size(); ++t) {
    place[plan.value().tables[t].table->name] = t;
  }
  RowChecks checks(schema, plan.value());
  for (const Row& row : rows) {
    GeneratedRow generated;
    for (const auto& text : row.cells) generated.values.push_back(cell(text));
    checks.check(place.at(row.table), generated);
  }
  return checks.finish();
}

// Rows that keep every constraint; a stay refers to a bed before the bed's row is checked.
const std::vector<Row> kClean = {
    {"stays", {"#1", "ICU", "#2"}},
    {"wards", {"ICU", "Icu A", "#12", "icu"}},
    {"wards", {"GEN", "Gen", "#40", "general"}},
    {"beds", {"ICU", "#1"}},
    {"beds", {"ICU", "#2"}},
    {"beds", {"GEN", "#1"}},
    {"stays", {"#2", "GEN", "#1"}},
    {"stays", {"#3", "", "#7"}},  // a key with a NULL part refers to nothing
};

TEST(PopulationChecks, CountsTheRowsThatBreakEachKindOfConstraint) {
  const Schema schema = schema_of(kWardsDdl);
  ASSERT_EQ(schema.tables.size(), 3u);
  const PopulationChecks clean = checked(schema, kClean);
  EXPECT_EQ(clean.rows, kClean.size());
  EXPECT_EQ(clean.failed_rows, 0u);
  ASSERT_EQ(clean.foreign_keys.size(), 2u);
  EXPECT_EQ(clean.foreign_keys[0].constraint_name, "fk_beds_ward");
  EXPECT_EQ(clean.foreign_keys[1].constraint_name, "fk_stays_ward_bed");
  EXPECT_EQ(clean.foreign_keys[1].to_table, "beds");
  EXPECT_EQ(clean.foreign_keys[1].set_rows, 2u);

  struct Case {
    const char* what;
    std::vector<Row> added;
    std::size_t nulls, longs, checks, repeats, missing;
    std::size_t beds_fk, stays_fk;  // violations of each foreign key
  };
  const Case cases[] = {
      {"NOT NULL", {{"wards", {"MAT", "", "#3", "icu"}}}, 1, 0, 0, 0, 0, 0, 0},
      {"a primary key part NULL", {{"beds", {"GEN", ""}}}, 1, 0, 0, 0, 0, 0, 0},
      {"text longer than the column",
       {{"wards", {"MAT", "Maternity", "#3", "icu"}}},
       0,
       1,
       0,
       0,
       0,
       0,
       0},
      {"length in characters, not bytes",
       {{"wards", {"MAT", "Wärme", "#3", "icu"}}},
       0,
       0,
       0,
       0,
       0,
       0,
       0},
      {"CHECK BETWEEN", {{"wards", {"MAT", "Mat", "#41", "icu"}}}, 0, 0, 1, 0, 0, 0, 0},
      {"CHECK IN", {{"wards", {"MAT", "Mat", "#4", "ICU"}}}, 0, 0, 1, 0, 0, 0, 0},
      {"a repeated primary key", {{"wards", {"ICU", "Other", "#4", "icu"}}}, 0, 0, 0, 1, 0, 0, 0},
      {"a repeated unique key", {{"wards", {"MAT", "Gen", "#4", "icu"}}}, 0, 0, 0, 1, 0, 0, 0},
      {"a repeated composite key", {{"beds", {"ICU", "#2"}}}, 0, 0, 0, 1, 0, 0, 0},
      {"a missing parent", {{"beds", {"MAT", "#1"}}}, 0, 0, 0, 0, 1, 1, 0},
      // Both parts exist, but not in one parent row.
      {"a composite key's parts from two rows",
       {{"stays", {"#9", "GEN", "#2"}}},
       0,
       0,
       0,
       0,
       1,
       0,
       1},
      {"one row breaking three constraints",
       {{"wards", {"GEN", "Gen", "#0", "icu"}}},
       0,
       0,
       1,
       2,
       0,
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Row> rows = kClean;
    rows.insert(rows.end(), c.added.begin(), c.added.end());
    const PopulationChecks found = checked(schema, rows);
    const bool broken = c.nulls + c.longs + c.checks + c.repeats + c.missing > 0;
    EXPECT_EQ(found.failed_rows, broken ? 1u : 0u);
    EXPECT_EQ(found.null_values, c.nulls);
    EXPECT_EQ(found.long_values, c.longs);
    EXPECT_EQ(found.check_values, c.checks);
    EXPECT_EQ(found.repeated_keys, c.repeats);
    EXPECT_EQ(found.missing_parents, c.missing);
    ASSERT_EQ(found.foreign_keys.size(), 2u);
    EXPECT_EQ(found.foreign_keys[0].violations, c.beds_fk);
    EXPECT_EQ(found.foreign_keys[1].violations, c.stays_fk);
  }
}

TEST(PopulationChecks, ARowIsCountedOnceWhateverItBreaks) {
  const Schema schema = schema_of(kWardsDdl);
  std::vector<Row> rows = kClean;
  // A stay whose key has no parent, with a repeated id: two breaks, one row.
  rows.push_back({"stays", {"#1", "GEN", "#9"}});
  rows.push_back({"beds", {"NOP", "#1"}});
  const PopulationChecks found = checked(schema, rows);
  EXPECT_EQ(found.repeated_keys, 1u);
  EXPECT_EQ(found.missing_parents, 2u);
  EXPECT_EQ(found.failed_rows, 2u);
}

TEST(PopulationChecks, TheSamplesPopulationsBreakNoConstraint) {
  for (const char* name : {"clinic-demo", "hospital-ehr"}) {
    SCOPED_TRACE(name);
    const Schema schema = library_schema(name);
    const auto checks = check_population(schema, spec_of(300), nullptr);
    ASSERT_TRUE(checks.ok()) << checks.error().message;
    EXPECT_GT(checks.value().rows, 300u);
    EXPECT_EQ(checks.value().failed_rows, 0u);
    EXPECT_FALSE(checks.value().foreign_keys.empty());
    for (const auto& key : checks.value().foreign_keys) {
      EXPECT_EQ(key.violations, 0u) << key.constraint_name;
    }
  }
}

}  // namespace
