// The stand-in Bridge's synthetic population: what it counts, the order of its tables and the
// SQL script of the sample schemas, read back statement by statement.
#include "population/population_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "population/population_order.hpp"
#include "population_fixtures.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

// Returns the count of the first tally with this label, and 0 when none has it, so an absent label
// and a zero count look the same.
std::size_t tally_of(const std::vector<Tally>& tallies, const std::string& label) {
  for (const auto& tally : tallies) {
    if (tally.label == label) return tally.count;
  }
  return 0;
}

// One `INSERT INTO t (a, b) VALUES (1, 'x');` read back; NULL is nullopt.
struct Insert {
  std::string table;
  std::vector<std::string> columns;
  // One value per column, aligned by index.
  std::vector<std::optional<std::string>> values;
};

// A cursor over a borrowed string_view; the text must outlive the Reader. take() moves the cursor
// only when the whole word matches.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool take(std::string_view word) {
    // substr clamps at the end of the text, so a word longer than what is left simply fails to
    // match.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  // Reads a double-quoted identifier, or else a run of letters, digits and underscores that stops
  // at the first other character, such as a space or a dot.
  std::optional<std::string> name() {
    if (take("\"")) return rest_of_quoted('"');
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) {
      ++pos_;
    }
    // An empty run fails and leaves the cursor where it was.
    if (pos_ == start) return std::nullopt;
    return std::string(text_.substr(start, pos_ - start));
  }
  // A value: "" marks a failure, nullopt NULL.
  std::optional<std::optional<std::string>> value() {
    // The keywords are tried before numbers. TRUE and FALSE come back as the lowercase text "true"
    // and "false".
    if (take("NULL")) return std::optional<std::string>();
    if (take("TRUE")) return std::optional<std::string>("true");
    if (take("FALSE")) return std::optional<std::string>("false");
    if (take("'")) {
      auto text = rest_of_quoted('\'');
      if (!text) return std::nullopt;
      return std::optional<std::string>(*text);
    }
    // An unquoted value is any run of digits, dots and minus signs, for example "-12.5" or "3".
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '.' || text_[pos_] == '-')) {
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return std::optional<std::string>(std::string(text_.substr(start, pos_ - start)));
  }
  bool done() const { return pos_ == text_.size(); }

 private:
  // After an opening quote: the text up to the closing one, a doubled quote standing for one.
  std::optional<std::string> rest_of_quoted(char quote) {
    // A doubled quote is tested before a single one. After the opening quote of 'O''Brien', the
    // "''" becomes one quote and the last quote closes the text, giving O'Brien. Text that runs
    // out before a closing quote yields nullopt.
    const std::string doubled(2, quote);
    std::string text;
    while (pos_ < text_.size()) {
      if (take(doubled)) {
        text += quote;
      } else if (take(std::string_view(&quote, 1))) {
        return text;
      } else {
        text += text_[pos_++];
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// Accepts exactly one shape: "INSERT INTO t (a, b) VALUES (1, 'x');", with ", " between items and
// nothing after the semicolon. Any other spacing, any trailing text or a count of values that
// differs from the count of columns gives nullopt.
std::optional<Insert> read_insert(std::string_view line) {
  Reader reader(line);
  Insert insert;
  if (!reader.take("INSERT INTO ")) return std::nullopt;
  auto table = reader.name();
  if (!table || !reader.take(" (")) return std::nullopt;
  insert.table = *table;
  // The do-while requires at least one column and one value.
  do {
    auto column = reader.name();
    if (!column) return std::nullopt;
    insert.columns.push_back(*column);
  } while (reader.take(", "));
  if (!reader.take(") VALUES (")) return std::nullopt;
  do {
    auto value = reader.value();
    if (!value) return std::nullopt;
    insert.values.push_back(*value);
  } while (reader.take(", "));
  if (!reader.take(");") || !reader.done()) return std::nullopt;
  if (insert.values.size() != insert.columns.size()) return std::nullopt;
  return insert;
}

// Splits at '\n'. When the last line has no newline, find gives npos and substr takes the rest of
// the script.
std::vector<Insert> read_script(const std::string& script) {
  std::vector<Insert> inserts;
  std::size_t start = 0;
  while (start < script.size()) {
    const std::size_t end = script.find('\n', start);
    const std::string line = script.substr(start, end - start);
    // The load's frame: its transaction, the keys set once their rows are in (checked in
    // CycleKeysAreSetOnceTheirRowsAreIn) and the sequences moved past the rows.
    if (line == "BEGIN;" || line == "COMMIT;" || line.starts_with("SELECT setval(") ||
        line.starts_with("UPDATE ")) {
      start = end + 1;
      continue;
    }
    auto insert = read_insert(line);
    // A line that does not parse is reported, then skipped, and reading goes on.
    EXPECT_TRUE(insert.has_value()) << "not an INSERT: " << line;
    if (insert) inserts.push_back(*insert);
    // The last line had no newline, so nothing is left to read.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return inserts;
}

// Exact, case-sensitive name match; returns nullptr when no table has the name.
const Table* table_named(const Schema& schema, const std::string& name) {
  for (const auto& table : schema.tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Picks the parent column whose values a foreign key must match: the referenced column when the
// parent has it, otherwise the parent's first primary-key column (so "REFERENCES patients" with no
// column resolves to id), otherwise "".
std::string key_of(const Table& table, const std::string& wanted) {
  for (const auto& column : table.columns) {
    if (!wanted.empty() && column.name == wanted) return column.name;
  }
  for (const auto& column : table.columns) {
    if (column.primary_key) return column.name;
  }
  return "";
}

// The SQL format must give exactly one file. Anything else returns "", from which read_script
// reads no inserts.
std::string sql_of(const Schema& schema, const GenerationSpec& spec) {
  auto files = render_population(schema, spec, PopulationFormat::Sql);
  EXPECT_TRUE(files.ok()) << files.error().message;
  if (!files.ok() || files.value().size() != 1) return "";
  return files.value()[0].text;
}

// Runs the script as a database with its foreign keys checked would: every table's rows come
// after the rows of the tables it references, every key value is a parent row's value inserted
// before, and NULL only where the column allows it.
void expect_script_runs(const Schema& schema, const std::string& script,
                        const PopulationSummary& summary) {
  // Every non-NULL value written so far, by table and column; this stands for the parent keys a
  // database would hold at that point in the load.
  std::map<std::string, std::map<std::string, std::set<std::string>>> seen;  // table, column
  std::map<std::string, std::size_t> rows;
  // Tables whose run of inserts has ended. A table that shows up again later fails, so each
  // table's rows must be contiguous.
  std::vector<std::string> finished;
  std::string current;
  for (const Insert& insert : read_script(script)) {
    const Table* table = table_named(schema, insert.table);
    ASSERT_NE(table, nullptr) << insert.table;
    if (insert.table != current) {
      EXPECT_EQ(std::count(finished.begin(), finished.end(), insert.table), 0)
          << insert.table << " is written in two places";
      if (!current.empty()) finished.push_back(current);
      current = insert.table;
    }
    ++rows[insert.table];
    // Every insert names every column, in schema order.
    ASSERT_EQ(insert.columns.size(), table->columns.size());
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
      const Column& column = table->columns[c];
      EXPECT_EQ(insert.columns[c], column.name);
      const auto& value = insert.values[c];
      if (!value) {
        EXPECT_TRUE(column.nullable) << insert.table << "." << column.name << " is NULL";
        continue;
      }
      // The value is recorded before the parent check, and columns are walked in order. A row
      // whose self-reference equals its own key, written in an earlier column, therefore already
      // finds its parent.
      seen[insert.table][column.name].insert(*value);
      const Table* parent =
          column.foreign_key ? table_named(schema, column.referenced_table) : nullptr;
      // Columns that are not foreign keys, or that reference a table missing from the schema, need
      // no parent.
      if (parent == nullptr) continue;
      const std::string key = key_of(*parent, column.referenced_column);
      EXPECT_EQ(seen[parent->name][key].count(*value), 1u)
          << insert.table << "." << column.name << " = " << *value << " has no " << parent->name
          << " row before it";
    }
  }
  std::vector<std::string> counted;
  // The script's row counts must match the summary's, table by table.
  for (const auto& table_rows : summary.table_rows) {
    counted.push_back(table_rows.table);
    EXPECT_EQ(rows[table_rows.table], table_rows.rows) << table_rows.table;
  }
  std::vector<std::string> all;
  for (const auto& table : schema.tables) all.push_back(table.name);
  std::sort(all.begin(), all.end());
  std::sort(counted.begin(), counted.end());
  // Sorting both lists catches a table that is missing from the summary and one that is listed
  // twice.
  EXPECT_EQ(counted, all) << "the summary lists every table once";
}

// 300 patients with seed 7. Each sample schema must start with its 300 patient rows, give every
// table rows, and produce a script that loads in order.
TEST(PopulationGenerator, SqlScriptsOfTheSampleSchemasRunInOrder) {
  for (const std::string name : {"clinic-demo", "hospital-ehr", "claims-billing"}) {
    SCOPED_TRACE(name);
    const Schema schema = library_schema(name);
    const GenerationSpec spec = spec_of(300, 7);
    const PopulationSummary summary = summarise(schema, spec);
    EXPECT_EQ(summary.total_patients, 300u);
    ASSERT_FALSE(summary.table_rows.empty());
    EXPECT_EQ(summary.table_rows[0].table, "patients");
    EXPECT_EQ(summary.table_rows[0].rows, 300u);
    for (const auto& table_rows : summary.table_rows) {
      EXPECT_GT(table_rows.rows, 0u) << table_rows.table;
    }
    expect_script_runs(schema, sql_of(schema, spec), summary);
  }
}

// The DDL holds a wards–nurses cycle, a reference to a UNIQUE non-key column (patient_mrn), a
// self-reference (referred_by) and a composite primary key. expect_script_runs covers the
// references; the loop below covers the composite key.
TEST(PopulationGenerator, KeysFollowCyclesSelfReferencesAndUniqueColumns) {
  const Schema schema = schema_of(R"sql(
    CREATE TABLE wards (id INT PRIMARY KEY, head_nurse_id INT REFERENCES nurses (id),
      name VARCHAR(40));
    CREATE TABLE nurses (id INT PRIMARY KEY, ward_id INT NOT NULL REFERENCES wards (id));
    CREATE TABLE visits (id INT PRIMARY KEY, patient_mrn VARCHAR(20) NOT NULL
      REFERENCES patients (mrn), ward_id INT REFERENCES wards (id), visit_date DATE);
    CREATE TABLE patients (id INT PRIMARY KEY, mrn VARCHAR(20) NOT NULL UNIQUE,
      referred_by INT REFERENCES patients (id));
    CREATE TABLE visit_notes (visit_id INT NOT NULL REFERENCES visits (id), seq INT NOT NULL,
      note TEXT, PRIMARY KEY (visit_id, seq));
  )sql");
  const GenerationSpec spec = spec_of(120, 3);
  const PopulationSummary summary = summarise(schema, spec);
  expect_script_runs(schema, sql_of(schema, spec), summary);
  std::set<std::string> notes;
  for (const Insert& insert : read_script(sql_of(schema, spec))) {
    if (insert.table != "visit_notes") continue;
    // visit_id and seq are NOT NULL, so both values are present; their joined pair must not
    // repeat.
    EXPECT_TRUE(notes.insert(*insert.values[0] + "/" + *insert.values[1]).second)
        << "primary key taken twice";
  }
  EXPECT_FALSE(notes.empty());
}

TEST(PopulationGenerator, InsertOrderPutsReferencedTablesFirst) {
  struct Case {
    std::string ddl;
    std::vector<std::string> order;
  };
  // The cases are a forward reference, a cycle between a and b that keeps them adjacent with c
  // after, and a chain whose order is reversed. In another case rota names STAFF in capitals and
  // references sites, which is not declared; rota must still follow staff.
  const Case cases[] = {
      {"CREATE TABLE encounters (id INT PRIMARY KEY, patient_id INT REFERENCES patients (id));"
       "CREATE TABLE patients (id INT PRIMARY KEY);",
       {"patients", "encounters"}},
      {"CREATE TABLE a (id INT PRIMARY KEY, b_id INT REFERENCES b (id));"
       "CREATE TABLE c (id INT PRIMARY KEY, a_id INT REFERENCES a (id));"
       "CREATE TABLE b (id INT PRIMARY KEY, a_id INT REFERENCES a (id));",
       {"a", "b", "c"}},  // the cycle's tables together
      {"CREATE TABLE staff (id INT PRIMARY KEY, boss_id INT REFERENCES staff (id));"
       "CREATE TABLE rota (id INT PRIMARY KEY, staff_id INT REFERENCES STAFF (id),"
       " site_id INT REFERENCES sites (id));",
       {"staff", "rota"}},
      {"CREATE TABLE x (id INT PRIMARY KEY, y_id INT REFERENCES y (id));"
       "CREATE TABLE y (id INT PRIMARY KEY, z_id INT REFERENCES z (id));"
       "CREATE TABLE z (id INT PRIMARY KEY);",
       {"z", "y", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ddl);
    EXPECT_EQ(insert_order(schema_of(c.ddl)), c.order);
  }
  EXPECT_EQ(insert_order(library_schema("hospital-ehr")),
            (std::vector<std::string>{"patients", "providers", "encounters", "diagnoses",
                                      "lab_results", "medications"}));
}

// The public clinical data model: every one of its 176 keys has its table after the table it
// refers to, but for the three keys of its one cycle of NOT NULL keys, which go in by one
// statement.
TEST(PopulationGenerator, InsertOrderOfThePublicClinicalModelBreaksOnlyItsCycle) {
  // Reads the fixture directly, the same file that ddl_fixture resolves.
  std::ifstream in(std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" /
                   "ddl" / "public" / "omop-cdm-5.4-postgresql.sql");
  const Schema schema = schema_of(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_EQ(schema.tables.size(), 39u);
  // load.tables holds indices into schema.tables in load order. one_statement holds half-open
  // [first, second) position ranges that are loaded by one statement, and broken lists the keys
  // that the cycle forces out of order.
  const LoadOrder load = load_order(schema);
  ASSERT_EQ(load.tables.size(), 39u);
  std::map<std::string, std::size_t> place;
  for (std::size_t p = 0; p < load.tables.size(); ++p)
    place[schema.tables[load.tables[p]].name] = p;
  ASSERT_EQ(load.one_statement.size(), 1u);
  std::set<std::string> cycle;
  for (std::size_t p = load.one_statement[0].first; p < load.one_statement[0].second; ++p) {
    cycle.insert(schema.tables[load.tables[p]].name);
  }
  EXPECT_EQ(cycle, (std::set<std::string>{"concept", "concept_class", "domain", "vocabulary"}));
  std::size_t backwards = 0;
  std::size_t keys = 0;
  for (const auto& table : schema.tables) {
    for (const auto& key : table.foreign_keys) {
      ++keys;
      // A self-reference can never point to a later table, so it is not counted as backwards.
      if (key.referenced_table == table.name) continue;
      // A key points backwards when its parent loads after its table. That is allowed only when
      // both tables lie inside the cycle's range.
      if (place.at(key.referenced_table) > place.at(table.name)) {
        ++backwards;
        EXPECT_TRUE(cycle.count(table.name) && cycle.count(key.referenced_table))
            << table.name << " > " << key.referenced_table;
      }
    }
  }
  EXPECT_EQ(keys, 176u);
  EXPECT_EQ(backwards, 3u);
  EXPECT_EQ(load.broken.size(), 3u);
  for (const auto& broken : load.broken) EXPECT_EQ(broken.how, CycleBreak::OneStatement);
}

// Each format, rendered twice with seed 11, must give identical file names and text. Seed 12 must
// change the text of at least one file.
TEST(PopulationGenerator, SameSpecSameFilesAndAnotherSeedOthers) {
  const Schema schema = library_schema("hospital-ehr");
  for (const auto format : {PopulationFormat::Sql, PopulationFormat::Csv, PopulationFormat::Hl7,
                            PopulationFormat::Fhir}) {
    SCOPED_TRACE(std::string(population_format_name(format)));
    const auto first = render_population(schema, spec_of(40, 11), format);
    const auto again = render_population(schema, spec_of(40, 11), format);
    const auto other = render_population(schema, spec_of(40, 12), format);
    ASSERT_TRUE(first.ok() && again.ok() && other.ok());
    ASSERT_EQ(first.value().size(), again.value().size());
    bool differs = false;
    for (std::size_t i = 0; i < first.value().size(); ++i) {
      EXPECT_EQ(first.value()[i].name, again.value()[i].name);
      EXPECT_EQ(first.value()[i].text, again.value()[i].text);
      differs = differs || first.value()[i].text != other.value()[i].text;
    }
    EXPECT_TRUE(differs);
  }
  // The analytics of 500 patients follow the same rule: the same seed gives equal JSON, and
  // another seed gives different JSON.
  EXPECT_EQ(analytics_json(summarise(schema, spec_of(500, 11))),
            analytics_json(summarise(schema, spec_of(500, 11))));
  EXPECT_NE(analytics_json(summarise(schema, spec_of(500, 11))),
            analytics_json(summarise(schema, spec_of(500, 12))));
}

TEST(PopulationGenerator, EdgeCaseProfilesSkewTheModel) {
  struct Case {
    std::string profile;
    std::vector<std::string> age_groups;  // the only groups with patients
    bool only_female;
  };
  // With no profile, 2000 patients must reach all five age groups.
  const Case cases[] = {
      {"pediatric", {"0-17"}, false},
      {"geriatric", {"65+"}, false},
      {"maternal", {"18-34", "35-49"}, true},
      {"", {"0-17", "18-34", "35-49", "50-64", "65+"}, false},
  };
  const Schema schema = library_schema("clinic-demo");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    GenerationSpec spec = spec_of(2000, 5);
    spec.edge_case_profile = c.profile;
    const PopulationSummary summary = summarise(schema, spec);
    // All five groups are always listed, empty ones too, so a group's count is positive exactly
    // when the profile expects it.
    ASSERT_EQ(summary.age_groups.size(), 5u);
    std::size_t counted = 0;
    for (const auto& group : summary.age_groups) {
      const bool expected = std::count(c.age_groups.begin(), c.age_groups.end(), group.label) > 0;
      EXPECT_EQ(group.count > 0, expected) << group.label;
      counted += group.count;
    }
    EXPECT_EQ(counted, 2000u);
    // tally_of gives 0 when "Male" is absent, so a female-only profile passes whether the label is
    // missing or has count zero.
    EXPECT_EQ(tally_of(summary.sexes, "Male") == 0, c.only_female);
  }
  // Every oncology patient has a cancer code, every maternal one a pregnancy code.
  const Schema hospital = library_schema("hospital-ehr");
  // Matched against the dumped resource: a "code" value that starts with C and a digit, or, for
  // pregnancy, with O and a digit or with Z34.
  const std::regex cancer("\"code\":\"C[0-9]");
  const std::regex pregnancy("\"code\":\"(O[0-9]|Z34)");
  for (const auto& [profile, code] : {std::pair{"oncology", cancer}, {"maternal", pregnancy}}) {
    SCOPED_TRACE(profile);
    GenerationSpec spec = spec_of(200, 5);
    spec.edge_case_profile = profile;
    const auto files = render_population(hospital, spec, PopulationFormat::Fhir);
    ASSERT_TRUE(files.ok());
    const auto bundle = nlohmann::json::parse(files.value()[0].text);
    std::set<std::string> patients;
    std::set<std::string> coded;
    for (const auto& entry : bundle["entry"]) {
      const auto& resource = entry["resource"];
      if (resource["resourceType"] == "Patient")
        patients.insert(entry["fullUrl"].get<std::string>());
      if (resource["resourceType"] == "Condition" && std::regex_search(resource.dump(), code)) {
        coded.insert(resource["subject"]["reference"].get<std::string>());
      }
    }
    EXPECT_EQ(patients.size(), 200u);
    // The subjects of coded Conditions must be exactly the set of patient full URLs, so all 200
    // patients have such a code and none is counted twice.
    EXPECT_EQ(coded, patients);
  }
}

TEST(PopulationGenerator, AnalyticsKeepTheirOrderAndNoLabelLooksLikeANumber) {
  const PopulationSummary summary = summarise(library_schema("hospital-ehr"), spec_of(3000, 9));
  // ordered_json keeps the order in which the keys were written, which is the order checked here.
  const nlohmann::ordered_json analytics = analytics_json(summary);
  std::vector<std::string> keys;
  for (const auto& item : analytics.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"totalPatients", "totalDiagnoses", "totalLabResults",
                                            "ageGroupDistribution", "sexDistribution",
                                            "raceDistribution", "topDiagnoses"}));
  EXPECT_EQ(analytics["totalPatients"], 3000);
  EXPECT_EQ(analytics["totalDiagnoses"], summary.total_diagnoses);
  EXPECT_GT(summary.total_diagnoses, 0u);
  EXPECT_GT(summary.total_lab_results, 0u);

  // Matches a whole key that reads as a plain integer: "0" and "12" match, while "0-17" and "012"
  // do not.
  const std::regex integer_like("(0|[1-9][0-9]*)");
  for (const char* distribution :
       {"ageGroupDistribution", "sexDistribution", "raceDistribution", "topDiagnoses"}) {
    for (const auto& item : analytics[distribution].items()) {
      EXPECT_FALSE(std::regex_match(item.key(), integer_like)) << item.key();
    }
  }
  // The age groups must appear in the dumped text in ascending order. Each label's position must
  // exceed the one before it.
  const std::string text = analytics.dump();
  std::size_t last = 0;
  for (const char* group : {"\"0-17\"", "\"18-34\"", "\"35-49\"", "\"50-64\"", "\"65+\""}) {
    const std::size_t at = text.find(group);
    ASSERT_NE(at, std::string::npos) << group;
    EXPECT_GT(at, last) << group;
    last = at;
  }
  std::size_t sexes = 0;
  // Every patient has exactly one sex, so the counts sum to 3000.
  for (const auto& item : analytics["sexDistribution"].items())
    sexes += item.value().get<std::size_t>();
  EXPECT_EQ(sexes, 3000u);

  ASSERT_LE(summary.top_diagnoses.size(), 10u);
  ASSERT_FALSE(summary.top_diagnoses.empty());
  // Sorted by count, highest first; equal counts are ordered by label.
  for (std::size_t i = 1; i < summary.top_diagnoses.size(); ++i) {
    const Tally& before = summary.top_diagnoses[i - 1];
    const Tally& after = summary.top_diagnoses[i];
    EXPECT_TRUE(before.count > after.count ||
                (before.count == after.count && before.label < after.label))
        << before.label << " before " << after.label;
  }
  // An empty summary still gives topDiagnoses as an empty object.
  EXPECT_EQ(analytics_json(PopulationSummary{})["topDiagnoses"], nlohmann::ordered_json::object());
}

// Progress is reported every 1000 patients and once at the end: 2500 gives 1000, 2000 and 2500.
// Returning false stops generation after that report with the error "stopped".
TEST(PopulationGenerator, ProgressComesPerBatchAndFalseStops) {
  const Schema schema = library_schema("clinic-demo");
  std::vector<std::size_t> reports;
  auto done = generate_population(schema, spec_of(2500), [&](std::size_t generated) {
    reports.push_back(generated);
    return true;
  });
  ASSERT_TRUE(done.ok());
  EXPECT_EQ(reports, (std::vector<std::size_t>{1000, 2000, 2500}));

  reports.clear();
  auto stopped = generate_population(schema, spec_of(2500), [&](std::size_t generated) {
    reports.push_back(generated);
    return false;
  });
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().message, "stopped");
  EXPECT_EQ(reports, std::vector<std::size_t>{1000});
}

TEST(PopulationGenerator, RefusesAnEmptySchemaAndCountsOutOfRange) {
  const Schema clinic = library_schema("clinic-demo");
  struct Case {
    Schema schema;
    std::size_t count;
  };
  // The cases are an empty schema, a count of zero and a count one past kMaxPopulationCount. Each
  // must be refused by generation and rendering, and the preview must give "".
  const Case cases[] = {{Schema{}, 10}, {clinic, 0}, {clinic, kMaxPopulationCount + 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_FALSE(generate_population(c.schema, spec_of(c.count), nullptr).ok());
    EXPECT_FALSE(render_population(c.schema, spec_of(c.count), PopulationFormat::Csv).ok());
    EXPECT_EQ(seed_sql_preview(c.schema, spec_of(c.count), Provider::Postgres, 5), "");
  }
  // One patient is the smallest count accepted.
  EXPECT_TRUE(generate_population(clinic, spec_of(1), nullptr).ok());
}

// The inserts of a script by table.
std::map<std::string, std::vector<Insert>> inserts_by_table(const std::string& script) {
  std::map<std::string, std::vector<Insert>> tables;
  // The inserts are moved out of the vector that read_script returned into per-table lists.
  for (Insert& insert : read_script(script)) tables[insert.table].push_back(std::move(insert));
  return tables;
}

// Each chosen value is followed by "|", and NULL is written "NULL". For example,
// ("2025-01-01T00:00:00", "3") gives "2025-01-01T00:00:00|3|".
std::string joined_values(const Insert& insert, const std::vector<std::size_t>& columns) {
  std::string key;
  for (const std::size_t c : columns) key += insert.values[c].value_or("NULL") + "|";
  return key;
}

TEST(PopulationGenerator, KeysHoldValuesOfTheirTypesAndStayDistinct) {
  // Keys of dates and small integers, short text codes, and more rows than a SMALLINT counts.
  const Schema schema = schema_of(R"sql(
    CREATE TABLE patients (id INT PRIMARY KEY, mrn VARCHAR(20) NOT NULL UNIQUE);
    CREATE TABLE sites (code CHAR(5) PRIMARY KEY, name VARCHAR(6) NOT NULL UNIQUE,
      short_code VARCHAR(2) NOT NULL UNIQUE);
    CREATE TABLE readings (taken_at TIMESTAMP NOT NULL, seq SMALLINT NOT NULL,
      patient_id INT NOT NULL REFERENCES patients (id), site_code CHAR(5) REFERENCES sites (code),
      PRIMARY KEY (taken_at, seq));
    CREATE TABLE vitals (patient_id INT NOT NULL REFERENCES patients (id),
      measured_on DATE NOT NULL, pulse SMALLINT, PRIMARY KEY (patient_id, measured_on));
    CREATE TABLE visits (id SMALLINT PRIMARY KEY, patient_id INT NOT NULL REFERENCES patients (id),
      visit_date DATE NOT NULL);
  )sql");
  // 16000 patients with seed 5, enough to push visits past what a SMALLINT key can count.
  const GenerationSpec spec = spec_of(16000, 5);
  const std::string script = sql_of(schema, spec);
  expect_script_runs(schema, script, summarise(schema, spec));
  const auto tables = inserts_by_table(script);
  const std::regex timestamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
  const std::regex date("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  struct Key {
    std::string table;
    std::vector<std::size_t> columns;
  };
  // Each unique or primary key must stay distinct: the three key columns of sites, the composite
  // keys of readings and vitals, and the id of visits.
  for (const Key& key : {Key{"sites", {0}}, Key{"sites", {1}}, Key{"sites", {2}},
                         Key{"readings", {0, 1}}, Key{"vitals", {0, 1}}, Key{"visits", {0}}}) {
    SCOPED_TRACE(key.table + " " + std::to_string(key.columns.back()));
    ASSERT_GT(tables.count(key.table), 0u);
    std::set<std::string> seen;
    for (const Insert& insert : tables.at(key.table)) {
      EXPECT_TRUE(seen.insert(joined_values(insert, key.columns)).second)
          << joined_values(insert, key.columns) << " repeats";
    }
  }
  // sites has no reference to patients, and its row count is expected to be 25.
  EXPECT_EQ(tables.at("sites").size(), 25u);
  for (const Insert& site : tables.at("sites")) {
    // Values stay within the declared widths CHAR(5), VARCHAR(6) and VARCHAR(2). size() counts
    // bytes.
    EXPECT_LE(site.values[0]->size(), 5u);
    EXPECT_LE(site.values[1]->size(), 6u);
    EXPECT_LE(site.values[2]->size(), 2u);
  }
  for (const Insert& reading : tables.at("readings")) {
    EXPECT_TRUE(std::regex_match(*reading.values[0], timestamp)) << *reading.values[0];
    // 32767 is the largest SMALLINT.
    EXPECT_LE(std::stol(*reading.values[1]), 32767);
  }
  for (const Insert& vital : tables.at("vitals")) {
    EXPECT_TRUE(std::regex_match(*vital.values[1], date)) << *vital.values[1];
  }
  // More visits than a SMALLINT key counts are cut at its largest value.
  EXPECT_EQ(tables.at("visits").size(), 32767u);
  for (const Insert& visit : tables.at("visits")) EXPECT_LE(std::stol(*visit.values[0]), 32767);
}

TEST(PopulationGenerator, ValuesKeepTheChecksOfTheirColumnsAndNullableOnesAreSometimesNull) {
  const Schema schema = schema_of(R"sql(
    CREATE TABLE patients (id INT PRIMARY KEY, sex VARCHAR(1) NOT NULL CHECK (sex IN ('M', 'F')),
      score INT NOT NULL CHECK (score BETWEEN 3 AND 5), weight NUMERIC(5,1)
      CHECK (weight > 0 AND weight < 10), grade VARCHAR(10) CHECK (grade IN ('low', 'high')),
      nickname VARCHAR(40), tag VARCHAR(30) CHECK (length(tag) <= 4), level SMALLINT NOT NULL
      CHECK (level IN (1, 2, 7)), payload JSONB, waited INTERVAL, address INET);
  )sql");
  const GenerationSpec spec = spec_of(400, 8);
  const std::string script = sql_of(schema, spec);
  expect_script_runs(schema, script, summarise(schema, spec));
  // The distinct non-NULL values of each column, over all rows.
  std::map<std::string, std::set<std::string>> values;
  std::size_t null_nicknames = 0;
  for (const Insert& insert : read_script(script)) {
    for (std::size_t c = 0; c < insert.columns.size(); ++c) {
      if (insert.values[c]) values[insert.columns[c]].insert(*insert.values[c]);
    }
    // Index 5 is nickname: id, sex, score, weight, grade, nickname.
    if (!insert.values[5]) ++null_nicknames;
  }
  // Both allowed sexes and all three scores between 3 and 5 must occur.
  EXPECT_EQ(values["sex"], (std::set<std::string>{"F", "M"}));
  EXPECT_EQ(values["score"], (std::set<std::string>{"3", "4", "5"}));
  for (const auto& weight : values["weight"]) {
    EXPECT_GT(std::stod(weight), 0.0);
    EXPECT_LT(std::stod(weight), 10.0);
  }
  for (const auto& grade : values["grade"]) EXPECT_TRUE(grade == "low" || grade == "high") << grade;
  for (const auto& tag : values["tag"]) EXPECT_LE(tag.size(), 4u) << tag;
  for (const auto& level : values["level"]) {
    EXPECT_TRUE(level == "1" || level == "2" || level == "7") << level;
  }
  for (const auto& payload : values["payload"]) {
    EXPECT_TRUE(nlohmann::json::accept(payload)) << payload;
  }
  for (const auto& waited : values["waited"])
    EXPECT_TRUE(std::regex_match(waited, std::regex("[0-9]+ days")));
  for (const auto& address : values["address"]) {
    EXPECT_TRUE(std::regex_match(address, std::regex("10\\.[0-9]+\\.[0-9]+\\.[0-9]+"))) << address;
  }
  // Plain nullable columns are NULL in some rows, never in most.
  EXPECT_GT(null_nicknames, 10u);
  // Out of 400 rows, that is between 2.5% and 25%.
  EXPECT_LT(null_nicknames, 100u);
}

// Every format's name must map back to that format. Lookup is case-sensitive, so "SQL" is unknown,
// and "json" is not a format name.
TEST(PopulationGenerator, FormatsByName) {
  for (const auto format : {PopulationFormat::Sql, PopulationFormat::Csv, PopulationFormat::Hl7,
                            PopulationFormat::Fhir}) {
    EXPECT_EQ(population_format_named(population_format_name(format)), format);
  }
  EXPECT_EQ(population_format_named("SQL"), std::nullopt);
  EXPECT_EQ(population_format_named("json"), std::nullopt);
}

}  // namespace
