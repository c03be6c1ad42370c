// The stand-in Bridge's population files: CSV, HL7 and FHIR read back, the seed plan's SQL per
// provider, and the quoting that keeps outside names and values from changing what they mean.
#include "bridge/population_render.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/population_generator.hpp"
#include "population_fixtures.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

GenerationSpec spec_of(std::size_t count, std::uint64_t seed = 42, std::string focus = "") {
  GenerationSpec spec;
  spec.count = count;
  spec.seed = seed;
  spec.geographic_focus = std::move(focus);
  return spec;
}

std::vector<PopulationFile> files_of(const Schema& schema, const GenerationSpec& spec,
                                     PopulationFormat format) {
  auto files = render_population(schema, spec, format);
  EXPECT_TRUE(files.ok()) << files.error();
  return files.ok() ? files.value() : std::vector<PopulationFile>{};
}

// RFC 4180 records; false when a quote is left open or a record does not end in CRLF.
bool read_csv(const std::string& text, std::vector<std::vector<std::string>>& records) {
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"' && field.empty()) {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(field);
      records.push_back(record);
      record.clear();
      field.clear();
      ++i;
    } else {
      field += c;
    }
  }
  return !quoted && record.empty() && field.empty();
}

TEST(PopulationRender, CsvHasOneFilePerTableWithItsRows) {
  const Schema schema = library_schema("hospital-ehr");
  const GenerationSpec spec = spec_of(150, 4, "Texas");
  const PopulationSummary summary = summarise(schema, spec);
  const auto files = files_of(schema, spec, PopulationFormat::Csv);
  ASSERT_EQ(files.size(), summary.table_rows.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& table = summary.table_rows[i].table;
    SCOPED_TRACE(table);
    EXPECT_EQ(files[i].name, table + ".csv");
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(read_csv(files[i].text, records));
    ASSERT_EQ(records.size(), summary.table_rows[i].rows + 1);
    for (const auto& record : records) EXPECT_EQ(record.size(), records[0].size());
    if (table != "patients") continue;
    const auto state = std::find(records[0].begin(), records[0].end(), "state");
    ASSERT_NE(state, records[0].end());
    for (std::size_t r = 1; r < records.size(); ++r) {
      EXPECT_EQ(records[r][static_cast<std::size_t>(state - records[0].begin())], "TX");
    }
  }
}

TEST(PopulationRender, CsvQuotesCommasQuotesAndLineBreaks) {
  struct Case {
    std::string text;
    std::string field;
  };
  const Case cases[] = {{"plain", "plain"},
                        {"", ""},
                        {"Vitamin D, 25-hydroxy", "\"Vitamin D, 25-hydroxy\""},
                        {"say \"hi\"", "\"say \"\"hi\"\"\""},
                        {"two\r\nlines", "\"two\r\nlines\""},
                        {"line\nbreak", "\"line\nbreak\""}};
  for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;

  // A lab test name holds a comma, a column name a quote and a comma; values are cut to the
  // column's length.
  const Schema schema = schema_of(R"sql(
    CREATE TABLE people (id INT PRIMARY KEY, sex CHAR(1), "a,""b" VARCHAR(3));
    CREATE TABLE lab_tests (id INT PRIMARY KEY, person_id INT NOT NULL REFERENCES people (id),
      test_name VARCHAR(40));
  )sql");
  const auto files = files_of(schema, spec_of(300), PopulationFormat::Csv);
  ASSERT_EQ(files.size(), 2u);
  std::vector<std::vector<std::string>> people;
  std::vector<std::vector<std::string>> labs;
  ASSERT_TRUE(read_csv(files[0].text, people));
  ASSERT_TRUE(read_csv(files[1].text, labs));
  EXPECT_EQ(people[0], (std::vector<std::string>{"id", "sex", "a,\"b"}));
  for (std::size_t r = 1; r < people.size(); ++r) {
    EXPECT_TRUE(people[r][1] == "M" || people[r][1] == "F") << people[r][1];
    EXPECT_LE(people[r][2].size(), 3u);
  }
  EXPECT_NE(files[1].text.find(",\"Vitamin D, 25-hydroxy\"\r\n"), std::string::npos);
  std::set<std::string> names;
  for (std::size_t r = 1; r < labs.size(); ++r) names.insert(labs[r][2]);
  EXPECT_EQ(names.count("Vitamin D, 25-hydroxy"), 1u);
}

TEST(PopulationRender, CsvFileNamesStayPlainAndDistinct) {
  Schema schema;
  for (const char* name : {"patients", "../up", "Patients", "a b/c", ".hidden"}) {
    Table table;
    table.name = name;
    table.columns.push_back(Column{"id", "INT", true, false, "", "", false});
    schema.tables.push_back(table);
  }
  std::vector<std::string> names;
  for (const auto& file : files_of(schema, spec_of(2), PopulationFormat::Csv)) {
    names.push_back(file.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"patients.csv", "_.._up.csv", "Patients-2.csv",
                                             "a_b_c.csv", "_.hidden.csv"}));
}

TEST(PopulationRender, FhirBundleLinksConditionsToItsPatients) {
  const Schema schema = library_schema("clinic-demo");
  const GenerationSpec spec = spec_of(80, 21);
  const PopulationSummary summary = summarise(schema, spec);
  const auto files = files_of(schema, spec, PopulationFormat::Fhir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "population.json");
  nlohmann::json bundle;
  ASSERT_NO_THROW(bundle = nlohmann::json::parse(files[0].text));
  EXPECT_EQ(bundle["resourceType"], "Bundle");
  EXPECT_EQ(bundle["type"], "collection");
  std::set<std::string> patients;
  std::set<std::string> urls;
  std::map<std::string, std::size_t> kinds;
  for (const auto& entry : bundle["entry"]) {
    const std::string url = entry["fullUrl"];
    EXPECT_EQ(url.rfind("urn:uuid:", 0), 0u) << url;
    EXPECT_TRUE(urls.insert(url).second) << "taken twice: " << url;
    const auto& resource = entry["resource"];
    ++kinds[resource["resourceType"]];
    if (resource["resourceType"] == "Patient") {
      patients.insert(url);
      EXPECT_TRUE(resource["gender"] == "male" || resource["gender"] == "female");
      EXPECT_EQ(resource["identifier"][0]["value"].get<std::string>().rfind("MRN", 0), 0u);
      EXPECT_EQ(resource["birthDate"].get<std::string>().size(), 10u);
    } else if (resource["resourceType"] == "Condition") {
      EXPECT_EQ(resource["code"]["coding"][0]["system"], "http://hl7.org/fhir/sid/icd-10-cm");
      EXPECT_EQ(patients.count(resource["subject"]["reference"]), 1u);
    } else {
      EXPECT_EQ(resource["resourceType"], "Observation");
      EXPECT_EQ(patients.count(resource["subject"]["reference"]), 1u);
    }
  }
  EXPECT_EQ(kinds["Patient"], 80u);
  EXPECT_EQ(kinds["Condition"], summary.total_diagnoses);
  EXPECT_EQ(kinds["Observation"], summary.total_lab_results);
}

TEST(PopulationRender, Hl7HasOneAdmissionPerPatient) {
  const Schema schema = library_schema("clinic-demo");
  const GenerationSpec spec = spec_of(60, 8);
  const PopulationSummary summary = summarise(schema, spec);
  const auto files = files_of(schema, spec, PopulationFormat::Hl7);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "population.hl7");
  const std::string& text = files[0].text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\r');
  std::vector<std::vector<std::string>> messages;
  std::size_t diagnoses = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\r', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind("MSH|", 0) == 0) messages.emplace_back();
    ASSERT_FALSE(messages.empty()) << "a segment before the first MSH: " << line;
    messages.back().push_back(line.substr(0, 3));
    if (line.rfind("MSH|", 0) == 0) {
      EXPECT_EQ(line.substr(0, 9), "MSH|^~\\&|");
      EXPECT_NE(line.find("|ADT^A01"), std::string::npos);
      EXPECT_EQ(line.substr(line.size() - 4), "|2.5");
    }
    if (line.rfind("PID|", 0) == 0) {
      EXPECT_NE(line.find("|MRN"), std::string::npos) << line;
      EXPECT_TRUE(line.find("|M|") != std::string::npos || line.find("|F|") != std::string::npos);
    }
    if (line.rfind("DG1|", 0) == 0) ++diagnoses;
  }
  ASSERT_EQ(messages.size(), 60u);
  for (const auto& segments : messages) {
    ASSERT_GE(segments.size(), 4u);
    EXPECT_EQ(segments[1], "EVN");
    EXPECT_EQ(segments[2], "PID");
    EXPECT_EQ(segments[3], "PV1");
  }
  EXPECT_EQ(diagnoses, summary.total_diagnoses);

  struct Case {
    std::string text;
    std::string escaped;
  };
  const Case cases[] = {{"plain", "plain"},
                        {"a|b^c&d~e\\f", "a\\F\\b\\S\\c\\T\\d\\R\\e\\E\\f"},
                        {"one\rtwo\n", "one\\X0D\\two\\X0A\\"}};
  for (const Case& c : cases) EXPECT_EQ(hl7_escape(c.text), c.escaped) << c.text;
}

TEST(PopulationRender, SqlNamesAndValuesAreQuotedForTheirDialect) {
  struct NameCase {
    std::string name;
    std::optional<Provider> provider;
    std::string quoted;
  };
  const NameCase names[] = {
      {"patients", std::nullopt, "patients"},
      {"Lab_Results2", std::nullopt, "Lab_Results2"},
      {"order", std::nullopt, "\"order\""},
      {"2fa", std::nullopt, "\"2fa\""},
      {"we\"ird name", std::nullopt, "\"we\"\"ird name\""},
      {"patients", Provider::Postgres, "\"patients\""},
      {"x\"y", Provider::Sqlite, "\"x\"\"y\""},
      {"a]b", Provider::SqlServer, "[a]]b]"},
      {"a`b", Provider::MySql, "`a``b`"},
  };
  for (const NameCase& c : names) EXPECT_EQ(sql_identifier(c.name, c.provider), c.quoted) << c.name;

  struct ValueCase {
    Value value;
    std::optional<Provider> provider;
    std::string literal;
  };
  const ValueCase values[] = {
      {{Value::Kind::Null, ""}, std::nullopt, "NULL"},
      {{Value::Kind::Number, "12.50"}, std::nullopt, "12.50"},
      {{Value::Kind::Text, "O'Brien"}, std::nullopt, "'O''Brien'"},
      {{Value::Kind::Text, "a\\b"}, Provider::Postgres, "'a\\b'"},
      {{Value::Kind::Text, "a\\'b"}, Provider::MySql, "'a\\\\''b'"},
      {{Value::Kind::Boolean, "true"}, Provider::Postgres, "TRUE"},
      {{Value::Kind::Boolean, "false"}, Provider::SqlServer, "0"},
      {{Value::Kind::Boolean, "true"}, Provider::SqlServer, "1"},
  };
  for (const ValueCase& c : values) {
    EXPECT_EQ(sql_literal(c.value, c.provider), c.literal) << c.value.text;
  }
}

TEST(PopulationRender, SeedPreviewShowsTheFirstRowsOfEveryTableInATransaction) {
  struct Case {
    Provider provider;
    std::string begin;
    std::string patients;  // the patients table as the provider names it
  };
  const Case cases[] = {
      {Provider::Postgres, "BEGIN;", "INSERT INTO \"patients\" (\"id\", "},
      {Provider::Sqlite, "BEGIN;", "INSERT INTO \"patients\" (\"id\", "},
      {Provider::SqlServer, "BEGIN TRANSACTION;", "INSERT INTO [patients] ([id], "},
      {Provider::MySql, "BEGIN;", "INSERT INTO `patients` (`id`, "}};
  const Schema schema = library_schema("hospital-ehr");
  const GenerationSpec spec = spec_of(50, 6);
  const PopulationSummary summary = summarise(schema, spec);
  for (const Case& c : cases) {
    const std::string sql = seed_sql_preview(schema, spec, c.provider, 3);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < sql.size();) {
      const std::size_t end = sql.find('\n', start);
      lines.push_back(sql.substr(start, end - start));
      start = end + 1;
    }
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), c.begin);
    EXPECT_EQ(lines.back(), "COMMIT;");
    std::vector<std::string> expected;
    for (const auto& table : summary.table_rows) {
      expected.push_back("-- " + table.table + ": " + std::to_string(table.rows) + " rows");
      for (std::size_t i = 0; i < std::min<std::size_t>(3, table.rows); ++i) {
        expected.push_back("INSERT " + table.table);
      }
    }
    std::vector<std::string> seen;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.rfind("-- ", 0) == 0) {
        seen.push_back(line);
        continue;
      }
      ASSERT_EQ(line.rfind("INSERT INTO ", 0), 0u) << line;
      const std::string quoted = line.substr(12, line.find(' ', 12) - 12);
      seen.push_back("INSERT " + quoted.substr(1, quoted.size() - 2));
    }
    EXPECT_EQ(seen, expected);
    EXPECT_NE(sql.find(c.patients), std::string::npos);
  }
}

TEST(PopulationRender, SeedPreviewCommentsCannotEndEarly) {
  Schema schema;
  Table table;
  table.name = "x\nDROP TABLE patients; --";
  table.columns.push_back(Column{"id", "INT", true, false, "", "", false});
  schema.tables.push_back(table);
  const std::string sql = seed_sql_preview(schema, spec_of(2), Provider::Postgres, 1);
  EXPECT_EQ(sql,
            "BEGIN;\n"
            "-- x?DROP TABLE patients; --: 2 rows\n"
            "INSERT INTO \"x\nDROP TABLE patients; --\" (\"id\") VALUES (1);\n"
            "COMMIT;\n");
}

}  // namespace
