// The stand-in Bridge's population files: CSV, HL7 and FHIR read back, the seed plan's SQL per
// provider, and the quoting that keeps outside names and values from changing what they mean.
#include "population/population_render.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "population/population_generator.hpp"
#include "population_fixtures.hpp"
#include "population_formats.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

// Renders one population and records a failed render as a non-fatal failure with its message, then
// hands back an empty list so the caller's size assertions stop that test instead of reading a
// missing value.
std::vector<PopulationFile> files_of(const Schema& schema, const GenerationSpec& spec,
                                     PopulationFormat format) {
  auto files = render_population(schema, spec, format);
  EXPECT_TRUE(files.ok()) << files.error().message;
  return files.ok() ? files.value() : std::vector<PopulationFile>{};
}

// Renders the hospital-ehr library schema for 150 patients with a Texas focus. It checks that
// every CSV file the summary counts comes back in the summary's table order, with exactly its
// counted rows, and that each patient lives in TX.
TEST(PopulationRender, CsvHasOneFilePerTableWithItsRows) {
  const Schema schema = library_schema("hospital-ehr");
  GenerationSpec spec = spec_of(150, 4);
  spec.geographic_focus = "Texas";
  const PopulationSummary summary = summarise(schema, spec);
  const auto files = files_of(schema, spec, PopulationFormat::Csv);
  // One file per table, in insert order, and the script that loads them last.
  ASSERT_EQ(files.size(), summary.table_rows.size() + 1);
  EXPECT_EQ(files.back().name, "load.sql");
  // Walks the summary's tables, not the files, so the last file, the load script, is left out of
  // the per-table checks.
  for (std::size_t i = 0; i < summary.table_rows.size(); ++i) {
    const std::string& table = summary.table_rows[i].table;
    SCOPED_TRACE(table);
    EXPECT_EQ(files[i].name, table + ".csv");
    std::vector<std::vector<std::string>> records;
    ASSERT_TRUE(read_csv(files[i].text, records));
    // The extra record is the header line that starts each file.
    ASSERT_EQ(records.size(), summary.table_rows[i].rows + 1);
    // Each record must be as wide as the header, so a comma, quote or line break inside a value
    // never split it into more fields.
    for (const auto& record : records) EXPECT_EQ(record.size(), records[0].size());
    // Only the patients table has a state column to check against the geographic focus.
    if (table != "patients") continue;
    const auto state = std::find(records[0].begin(), records[0].end(), "state");
    ASSERT_NE(state, records[0].end());
    for (std::size_t r = 1; r < records.size(); ++r) {
      // The state column's position is the distance from the header's first field to the found
      // name.
      EXPECT_EQ(records[r][static_cast<std::size_t>(state - records[0].begin())], "TX");
    }
  }
}

// A field is wrapped in double quotes only when it holds a comma, a quote, a CR or an LF, and its
// inner quotes are doubled: say "hi" becomes "say ""hi""". Plain text and the empty string go out
// unchanged.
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
  // Streaming the input text names the case that failed.
  for (const Case& c : cases) EXPECT_EQ(csv_field(c.text), c.field) << c.text;

  // A lab test name holds a comma, a column name a quote and a comma; values are cut to the
  // column's length.
  const Schema schema = schema_of(R"sql(
    CREATE TABLE people (id INT PRIMARY KEY, sex CHAR(1), "a,""b" VARCHAR(3));
    CREATE TABLE lab_tests (id INT PRIMARY KEY, person_id INT NOT NULL REFERENCES people (id),
      test_name VARCHAR(40));
  )sql");
  // Three files: people.csv, lab_tests.csv and the load script that ends the list.
  const auto files = files_of(schema, spec_of(300), PopulationFormat::Csv);
  ASSERT_EQ(files.size(), 3u);
  std::vector<std::vector<std::string>> people;
  std::vector<std::vector<std::string>> labs;
  ASSERT_TRUE(read_csv(files[0].text, people));
  ASSERT_TRUE(read_csv(files[1].text, labs));
  // The header must read back the column name a,"b exactly, so the quoting round-trips a name that
  // holds both a comma and a quote.
  EXPECT_EQ(people[0], (std::vector<std::string>{"id", "sex", "a,\"b"}));
  for (std::size_t r = 1; r < people.size(); ++r) {
    // A CHAR(1) sex column gets only the codes M or F.
    EXPECT_TRUE(people[r][1] == "M" || people[r][1] == "F") << people[r][1];
    // The VARCHAR(3) column's values are cut to at most three characters.
    EXPECT_LE(people[r][2].size(), 3u);
  }
  // Searches the raw text rather than the parsed records. test_name is the last column, so the
  // quoted lab name must sit at a record's end followed by CR LF, which shows records end in CR LF
  // and the quoting is really in the file.
  EXPECT_NE(files[1].text.find(",\"Vitamin D, 25-hydroxy\"\r\n"), std::string::npos);
  std::set<std::string> names;
  // Column 2 of lab_tests is test_name; the set gathers each lab name written.
  for (std::size_t r = 1; r < labs.size(); ++r) names.insert(labs[r][2]);
  EXPECT_EQ(names.count("Vitamin D, 25-hydroxy"), 1u);
}

// Five tables whose names hold a path separator, a parent-directory step, a space, a leading dot,
// and a case-only twin of patients.
TEST(PopulationRender, CsvFileNamesStayPlainAndDistinct) {
  Schema schema;
  for (const char* name : {"patients", "../up", "Patients", "a b/c", ".hidden"}) {
    Table table;
    table.name = name;
    // A single key column is enough for a table to get rows and a file.
    table.columns.push_back(Column{"id", "INT", true, false, "", "", false});
    schema.tables.push_back(table);
  }
  std::vector<std::string> names;
  // Two patients per table is enough, since only the file names are compared.
  for (const auto& file : files_of(schema, spec_of(2), PopulationFormat::Csv)) {
    names.push_back(file.name);
  }
  // In the expected list, / and space become _, and a name starting with a dot gets a leading _,
  // so ../up becomes _.._up. Patients only differs from patients by case, so it gets the suffix
  // -2, and the load script stays last.
  EXPECT_EQ(names, (std::vector<std::string>{"patients.csv", "_.._up.csv", "Patients-2.csv",
                                             "a_b_c.csv", "_.hidden.csv", "load.sql"}));
}

// Renders hospital-ehr as one FHIR collection Bundle for 80 patients. Every fullUrl is a distinct
// urn:uuid, every reference resolves, and each resource kind's count matches the summary.
TEST(PopulationRender, FhirBundleLinksItsResourcesToItsPatients) {
  const Schema schema = library_schema("hospital-ehr");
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
  std::set<std::string> encounters;
  std::set<std::string> urls;
  std::map<std::string, std::size_t> kinds;
  // The sets fill in entry order, so an Encounter must follow its Patient, and a Condition or
  // Observation must follow both its Patient and its Encounter, or the reference checks fail.
  for (const auto& entry : bundle["entry"]) {
    const std::string url = entry["fullUrl"];
    EXPECT_EQ(url.rfind("urn:uuid:", 0), 0u) << url;
    // insert reports false in second when the URL was already taken.
    EXPECT_TRUE(urls.insert(url).second) << "taken twice: " << url;
    const auto& resource = entry["resource"];
    // Tallies each resourceType so the totals can be compared with the summary below.
    ++kinds[resource["resourceType"]];
    if (resource["resourceType"] == "Patient") {
      patients.insert(url);
      EXPECT_TRUE(resource["gender"] == "male" || resource["gender"] == "female");
      // rfind with position 0 only matches at the start, so the first identifier must begin with
      // MRN.
      EXPECT_EQ(resource["identifier"][0]["value"].get<std::string>().rfind("MRN", 0), 0u);
      // Ten characters is a full year-month-day date, not a partial one.
      EXPECT_EQ(resource["birthDate"].get<std::string>().size(), 10u);
    } else if (resource["resourceType"] == "Encounter") {
      EXPECT_EQ(resource["class"]["system"], "http://terminology.hl7.org/CodeSystem/v3-ActCode");
      // The subject reference must be one of the Patient fullUrls seen so far, so references use
      // the urn:uuid form.
      EXPECT_EQ(patients.count(resource["subject"]["reference"]), 1u);
      encounters.insert(url);
    } else if (resource["resourceType"] == "Condition" ||
               resource["resourceType"] == "Observation") {
      if (resource["resourceType"] == "Condition") {
        EXPECT_EQ(resource["code"]["coding"][0]["system"], "http://hl7.org/fhir/sid/icd-10-cm");
      } else {
        // The measured value must be a JSON float, so even whole results are written with a
        // fraction.
        EXPECT_EQ(resource["valueQuantity"]["value"].type(), nlohmann::json::value_t::number_float);
      }
      EXPECT_EQ(patients.count(resource["subject"]["reference"]), 1u);
      EXPECT_EQ(encounters.count(resource["encounter"]["reference"]), 1u);
    }
  }
  EXPECT_EQ(kinds["Patient"], 80u);
  // The third summarised table of hospital-ehr is taken as its encounters.
  EXPECT_EQ(kinds["Encounter"], summary.table_rows[2].rows);
  EXPECT_EQ(kinds["Condition"], summary.total_diagnoses);
  EXPECT_EQ(kinds["Observation"], summary.total_lab_results);
}

// Indexes rendered files by name; a repeated name keeps the text of the later file.
std::map<std::string, std::string> files_by_name(const std::vector<PopulationFile>& files) {
  std::map<std::string, std::string> named;
  for (const auto& file : files) named[file.name] = file.text;
  return named;
}

// Schemas with and without encounters, diagnoses and lab results: every format of one
// population holds the same patients with the same visits, and diagnoses and lab results in all
// of them or in none, as the summary counts them.
TEST(PopulationRender, EveryFormatDescribesTheSamePopulation) {
  // A patients table shared by the two hand-written schemas below.
  const std::string patients =
      "CREATE TABLE patients (id SERIAL PRIMARY KEY, mrn VARCHAR(20) NOT NULL UNIQUE,"
      " first_name VARCHAR(100), last_name VARCHAR(100), sex CHAR(1), birth_date DATE);";
  struct Case {
    std::string name;
    Schema schema;
    // Tells facts_from_csv which CSV files and columns to read for this schema; an empty name
    // means the schema has no such table or column.
    CsvTables tables;
  };
  const Case cases[] = {
      {"hospital-ehr",
       library_schema("hospital-ehr"),
       {"encounters.csv", "admit_date", "diagnoses.csv", "lab_results.csv"}},
      // Its encounters' reasons are its diagnoses.
      {"clinic-demo",
       library_schema("clinic-demo"),
       {"encounters.csv", "encounter_date", "", "", "reason_code"}},
      {"patients and labs",
       schema_of(patients +
                 "CREATE TABLE lab_results (id INT PRIMARY KEY, patient_id INT NOT NULL"
                 " REFERENCES patients (id), loinc_code VARCHAR(10), result_value NUMERIC(8,2));"),
       {"", "", "", "lab_results.csv"}},
      {"patients only", schema_of(patients), {"", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forty patients and a fixed seed, so every format renders one and the same population.
    const GenerationSpec spec = spec_of(40, 17);
    const PopulationSummary summary = summarise(c.schema, spec);
    const auto csv = files_by_name(files_of(c.schema, spec, PopulationFormat::Csv));
    // Facts are keyed by MRN, one entry per patient, built from the CSV files.
    const PopulationFacts facts = facts_from_csv(csv, c.tables);
    ASSERT_EQ(facts.size(), 40u);
    const auto fhir = files_of(c.schema, spec, PopulationFormat::Fhir);
    const auto hl7 = files_of(c.schema, spec, PopulationFormat::Hl7);
    ASSERT_EQ(fhir.size(), 1u);
    ASSERT_EQ(hl7.size(), 1u);
    // FHIR and HL7 must give back exactly the patients, visits, diagnoses and labs the CSV holds.
    EXPECT_EQ(facts_from_fhir(fhir[0].text), facts);
    EXPECT_EQ(facts_from_hl7(hl7[0].text), facts);

    std::size_t encounters = 0, diagnoses = 0, labs = 0;
    for (const auto& [mrn, patient] : facts) {
      encounters += patient.encounters;
      diagnoses += patient.diagnoses;
      labs += patient.labs;
    }
    // Encounters appear only when the schema has an encounters table.
    EXPECT_EQ(encounters > 0, !c.tables.encounters.empty());
    // Diagnoses can come from a diagnoses table or, as in clinic-demo, from the visit's reason
    // column.
    EXPECT_EQ(diagnoses > 0, !c.tables.diagnoses.empty() || !c.tables.visit_reason.empty());
    EXPECT_EQ(labs > 0, !c.tables.labs.empty());
    EXPECT_EQ(summary.total_patients, 40u);
    EXPECT_EQ(summary.total_diagnoses, diagnoses);
    EXPECT_EQ(summary.total_lab_results, labs);
    // The summary lists top diagnoses exactly when there is at least one diagnosis.
    EXPECT_EQ(summary.top_diagnoses.empty(), diagnoses == 0);
    std::size_t male = 0;
    // Patients whose identity text holds |M| are counted as male; the summary's first sex entry is
    // taken as that count.
    for (const auto& [mrn, patient] : facts) male += patient.who.find("|M|") != std::string::npos;
    EXPECT_EQ(summary.sexes[0].count, male);

    // The SQL script holds the CSV files' rows.
    const auto sql = files_of(c.schema, spec, PopulationFormat::Sql);
    ASSERT_EQ(sql.size(), 1u);
    // sql_rows maps each table in the script to the rows it inserts.
    const auto rows = sql_rows(sql[0].text);
    for (const auto& table : summary.table_rows) {
      std::vector<std::vector<std::string>> records;
      ASSERT_TRUE(read_csv(csv.at(table.table + ".csv"), records));
      EXPECT_EQ(records.size(), table.rows + 1) << table.table;
      // A table the script never inserts into is absent from the map and counts as zero rows.
      EXPECT_EQ(rows.count(table.table) ? rows.at(table.table) : 0, table.rows) << table.table;
    }
  }
}

// Diagnoses and lab results are made at one of the patient's visits: the rows name that
// visit, and the visit's message carries them.
TEST(PopulationRender, DiagnosesAndLabResultsBelongToTheirVisit) {
  // hospital-ehr for 30 patients; its diagnoses carry both the visit they belong to and their own
  // date.
  const Schema schema = library_schema("hospital-ehr");
  const GenerationSpec spec = spec_of(30, 5);
  const auto csv = files_by_name(files_of(schema, spec, PopulationFormat::Csv));
  std::vector<std::vector<std::string>> encounters, diagnoses;
  ASSERT_TRUE(read_csv(csv.at("encounters.csv"), encounters));
  ASSERT_TRUE(read_csv(csv.at("diagnoses.csv"), diagnoses));
  std::map<std::string, std::string> visit_day;  // encounter id -> admit day
  for (std::size_t r = 1; r < encounters.size(); ++r) {
    // Column 0 of encounters.csv is the id and column 4 the admit time; its first ten characters
    // are the day.
    visit_day[encounters[r][0]] = encounters[r][4].substr(0, 10);
  }
  // These header checks pin the column positions that the loop below reads by number.
  ASSERT_EQ(diagnoses[0][1], "encounter_id");
  ASSERT_EQ(diagnoses[0][5], "diagnosed_on");
  for (std::size_t r = 1; r < diagnoses.size(); ++r) {
    // at throws if a diagnosis names an encounter missing from encounters.csv, which fails the
    // test as well.
    EXPECT_EQ(visit_day.at(diagnoses[r][1]), diagnoses[r][5]) << "diagnosis " << diagnoses[r][0];
  }
  // In the HL7 stream each DG1 is dated on the day of the visit whose message holds it.
  std::string admitted;
  std::size_t dated = 0;
  const auto hl7 = files_of(schema, spec, PopulationFormat::Hl7);
  for (const auto& fields : hl7_segments(hl7[0].text)) {
    if (fields[0] == "PV1") admitted = hl7_field(fields, 44).substr(0, 8);
    if (fields[0] == "DG1" || fields[0] == "OBX") {
      // DG1-5 is the diagnosis date and OBX-14 the observation date; both must fall on the admit
      // day of the PV1 before them.
      const std::string when = hl7_field(fields, fields[0] == "DG1" ? 5 : 14).substr(0, 8);
      EXPECT_EQ(when, admitted) << fields[0];
      ++dated;
    }
  }
  // Confirms at least one DG1 or OBX segment was compared, so an empty stream cannot pass.
  EXPECT_GT(dated, 0u);
}

// clinic-demo for 60 patients as one HL7 file. Segments end in CR alone, with no LF anywhere, and
// the last segment is terminated too.
TEST(PopulationRender, Hl7HasOneAdmissionPerVisit) {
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
  // Splits the stream at each CR into one segment per line.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\r', start);
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Each MSH opens a new message; the rest of the segment's line is kept only as its
    // three-letter name.
    if (line.rfind("MSH|", 0) == 0) messages.emplace_back();
    ASSERT_FALSE(messages.empty()) << "a segment before the first MSH: " << line;
    messages.back().push_back(line.substr(0, 3));
    if (line.rfind("MSH|", 0) == 0) {
      // MSH-1 is the | separator and MSH-2 the encoding characters ^~\&, the standard pair.
      EXPECT_EQ(line.substr(0, 9), "MSH|^~\\&|");
      // Every message is an ADT^A01 admission whose last MSH field gives version 2.5.
      EXPECT_NE(line.find("|ADT^A01"), std::string::npos);
      EXPECT_EQ(line.substr(line.size() - 4), "|2.5");
    }
    if (line.rfind("PID|", 0) == 0) {
      EXPECT_NE(line.find("|MRN"), std::string::npos) << line;
      EXPECT_TRUE(line.find("|M|") != std::string::npos || line.find("|F|") != std::string::npos);
    }
    if (line.rfind("DG1|", 0) == 0) ++diagnoses;
  }
  ASSERT_EQ(summary.table_rows[1].table, "encounters");
  // After confirming the second summarised table is encounters, expects one admission message per
  // encounter row.
  ASSERT_EQ(messages.size(), summary.table_rows[1].rows);
  for (const auto& segments : messages) {
    // Each message opens with MSH, then EVN, PID and PV1, in that order.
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
  // With no provider, a name of letters, digits and underscores stays bare. A reserved word such
  // as order, or a name starting with a digit, is put in double quotes with inner quotes doubled.
  // With a provider, each shown name is quoted in that dialect's style, even a plain one like
  // patients for Postgres.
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
  // Null becomes NULL, and a number is written as its text. Text is single-quoted with ' doubled.
  // Postgres leaves a backslash alone, while MySQL also doubles it, so a\'b becomes 'a\\''b'. A
  // boolean is TRUE or FALSE for Postgres and 1 or 0 for SQL Server.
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

// seed_sql_preview's last argument caps the rows shown per table. Each provider's preview must
// open with its own BEGIN form and close with COMMIT. Between them, each table needs a row-count
// comment and then up to three INSERTs, in summary order.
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
      // A table with fewer rows than the cap shows all of them.
      for (std::size_t i = 0; i < std::min<std::size_t>(3, table.rows); ++i) {
        expected.push_back("INSERT " + table.table);
      }
    }
    std::vector<std::string> seen;
    // The first and last lines are the transaction's BEGIN and COMMIT, checked above.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.rfind("-- ", 0) == 0) {
        seen.push_back(line);
        continue;
      }
      ASSERT_EQ(line.rfind("INSERT INTO ", 0), 0u) << line;
      // Takes the quoted table name after INSERT INTO up to the next space, then strips one quote
      // character from each end, so [patients] and `patients` both give patients; this holds for
      // names without spaces.
      const std::string quoted = line.substr(12, line.find(' ', 12) - 12);
      seen.push_back("INSERT " + quoted.substr(1, quoted.size() - 2));
    }
    EXPECT_EQ(seen, expected);
    // The patients INSERT must quote both its table and its first column the provider's way.
    EXPECT_NE(sql.find(c.patients), std::string::npos);
  }
}

// A cycle's key that the rows are written without is set after them, in the preview as in the
// export.
TEST(PopulationRender, SeedPreviewSetsTheKeysOfACycleAfterItsRows) {
  // wards and nurses refer to each other. nurses.ward_id is NOT NULL, but wards.head_nurse_id is
  // nullable, so wards can be written first without it and the key set afterwards.
  const Schema schema = schema_of(
      "CREATE TABLE wards (id INT PRIMARY KEY, head_nurse_id INT, name TEXT);\n"
      "CREATE TABLE nurses (id INT PRIMARY KEY, ward_id INT NOT NULL REFERENCES wards (id));\n"
      "ALTER TABLE wards ADD FOREIGN KEY (head_nurse_id) REFERENCES nurses (id);\n");
  const GenerationSpec spec = spec_of(20, 5);
  const auto files = files_of(schema, spec, PopulationFormat::Sql);
  ASSERT_EQ(files.size(), 1u);
  struct Case {
    Provider provider;
    std::string update;
    std::string where;
  };
  const Case cases[] = {
      {Provider::Postgres, "UPDATE \"wards\" SET \"head_nurse_id\" = ", " WHERE \"id\" = "},
      {Provider::SqlServer, "UPDATE [wards] SET [head_nurse_id] = ", " WHERE [id] = "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.update);
    const std::string sql = seed_sql_preview(schema, spec, c.provider, 2);
    // The UPDATE must come after the last INSERT and before COMMIT, with its WHERE on the same
    // line.
    const std::size_t update = sql.find(c.update);
    ASSERT_NE(update, std::string::npos) << sql;
    EXPECT_GT(update, sql.rfind("INSERT INTO "));
    EXPECT_LT(update, sql.find("COMMIT;"));
    EXPECT_LT(sql.find(c.where, update), sql.find('\n', update));
  }
  // The export sets the same keys of the same rows.
  const std::string preview = seed_sql_preview(schema, spec, Provider::Postgres, 2);
  std::size_t updates = 0;
  for (std::size_t at = preview.find("UPDATE "); at != std::string::npos;
       at = preview.find("UPDATE ", at + 1)) {
    // Keeping the newline means an UPDATE ending WHERE id = 1 cannot match the start of one ending
    // WHERE id = 12.
    std::string line = preview.substr(at, preview.find('\n', at) + 1 - at);
    std::erase(line, '"');
    EXPECT_NE(files[0].text.find(line), std::string::npos) << line;
    ++updates;
  }
  EXPECT_GE(updates, 1u);
}

TEST(PopulationRender, SeedPreviewCommentsCannotEndEarly) {
  Schema schema;
  Table table;
  // A table name holding a newline and a statement after it, to test how comments and identifiers
  // contain it.
  table.name = "x\nDROP TABLE patients; --";
  table.columns.push_back(Column{"id", "INT", true, false, "", "", false});
  schema.tables.push_back(table);
  const std::string sql = seed_sql_preview(schema, spec_of(2), Provider::Postgres, 1);
  // In the comment line the newline shows as ?, so the line cannot end early and leave DROP TABLE
  // as a statement. In the INSERT the name stays whole inside its double quotes, newline included.
  // Two rows are counted, but only the first is shown because the cap is one.
  EXPECT_EQ(sql,
            "BEGIN;\n"
            "-- x?DROP TABLE patients; --: 2 rows\n"
            "INSERT INTO \"x\nDROP TABLE patients; --\" (\"id\") VALUES (1);\n"
            "COMMIT;\n");
}

}  // namespace

namespace {

// Counts overlapping matches, since each search restarts one character past the last hit; aa
// occurs twice in aaa.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

struct LoadCase {
  std::string name;
  std::string ddl;
  // Each part's first occurrence must come at or after the previous part's last occurrence.
  std::vector<std::string> in_order;  // each appears, the first of each after the last before
  std::vector<std::string> present;
  // Each of these must not occur anywhere in the export.
  std::vector<std::string> absent;
};

}  // namespace

// A load with the schema's own DDL in force: parents first, a cycle broken as its keys allow,
// the schema's names kept and its sequences moved past the ids written.
TEST(PopulationRender, SqlLoadsParentsFirstAndBreaksCyclesAsTheKeysAllow) {
  // Each DDL is loaded from the schema's own statements and rendered as SQL for 30 patients. The
  // checks cover table order, the form the cycle-breaking takes, quoting and case kept as written,
  // columns left out, and where setval moves each sequence.
  const LoadCase cases[] = {
      {"a cycle through a nullable key: NULL first, set by UPDATE after every row",
       "CREATE TABLE wards (id INT PRIMARY KEY, head_nurse_id INT, name TEXT);\n"
       "CREATE TABLE nurses (id INT PRIMARY KEY, ward_id INT NOT NULL REFERENCES wards (id));\n"
       "ALTER TABLE wards ADD FOREIGN KEY (head_nurse_id) REFERENCES nurses (id);\n",
       {"BEGIN;\n", "INSERT INTO wards (id, head_nurse_id, name) VALUES (1, NULL, ",
        "INSERT INTO nurses ", "UPDATE wards SET head_nurse_id = ", "COMMIT;\n"},
       {},
       {"SET CONSTRAINTS"}},
      {"a cycle of NOT NULL keys that are DEFERRABLE: checked when the load commits",
       "CREATE TABLE a (id INT PRIMARY KEY, b_id INT NOT NULL);\n"
       "CREATE TABLE b (id INT PRIMARY KEY, a_id INT NOT NULL REFERENCES a (id) DEFERRABLE);\n"
       "ALTER TABLE a ADD FOREIGN KEY (b_id) REFERENCES b (id) DEFERRABLE INITIALLY DEFERRED;\n",
       {"BEGIN;\nSET CONSTRAINTS ALL DEFERRED;\n", "INSERT INTO a ", "INSERT INTO b ", "COMMIT;"},
       {},
       {"UPDATE ", "WITH "}},
      {"a cycle of NOT NULL keys that cannot wait: one statement",
       "CREATE TABLE a (id INT PRIMARY KEY, b_id INT NOT NULL);\n"
       "CREATE TABLE b (id INT PRIMARY KEY, a_id INT NOT NULL REFERENCES a (id));\n"
       "ALTER TABLE a ADD FOREIGN KEY (b_id) REFERENCES b (id);\n",
       {"BEGIN;\nWITH inserted_1 AS (\nINSERT INTO a (id, b_id) VALUES\n(1, ",
        "\n)\nINSERT INTO b (id, a_id) VALUES\n(1, ", ");\nCOMMIT;\n"},
       {},
       {"UPDATE ", "SET CONSTRAINTS"}},
      {"a self-reference refers to rows before it: nothing to break",
       "CREATE TABLE staff (id INT PRIMARY KEY, boss_id INT REFERENCES staff (id));\n",
       {"BEGIN;\n", "INSERT INTO staff (id, boss_id) VALUES (1, NULL);", "COMMIT;\n"},
       {},
       {"UPDATE ", "SET CONSTRAINTS", "WITH "}},
      {"named schemas, two tables of one name, sequences, identity and computed columns",
       "CREATE TABLE hosp.patients (subject_id SERIAL PRIMARY KEY, mrn VARCHAR(20));\n"
       "CREATE TABLE icu.patients (id INT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,\n"
       "  subject_id INT NOT NULL REFERENCES hosp.patients, twice INT GENERATED ALWAYS AS\n"
       "  (id * 2) STORED, code INT DEFAULT nextval('icu.codes'));\n"
       "CREATE TABLE public.notes (id BIGSERIAL PRIMARY KEY, \"order\" INT REFERENCES\n"
       "  icu.patients (id));\n",
       {"INSERT INTO hosp.patients (subject_id, mrn) VALUES (1, ",
        "INSERT INTO icu.patients (id, subject_id, code) OVERRIDING SYSTEM VALUE VALUES (1, ",
        "INSERT INTO notes (id, \"order\") VALUES (1, ",
        "SELECT setval(pg_get_serial_sequence('hosp.patients', 'subject_id'), max(subject_id)) "
        "FROM hosp.patients HAVING max(subject_id) IS NOT NULL;\n",
        "SELECT setval(pg_get_serial_sequence('icu.patients', 'id'), max(id)) FROM icu.patients "
        "HAVING max(id) IS NOT NULL;\n",
        "SELECT setval('icu.codes', max(code)) FROM icu.patients HAVING max(code) IS NOT NULL;\n",
        "SELECT setval(pg_get_serial_sequence('notes', 'id'), max(id)) FROM notes HAVING "
        "max(id) IS NOT NULL;\n",
        "COMMIT;\n"},
       {},
       {"twice", "UPDATE "}},
      {"names as the DDL wrote them: quoted ones keep their case, unquoted ones fold",
       "CREATE TABLE Patients (Id SERIAL PRIMARY KEY, \"Key\" INT);\n"
       "CREATE TABLE \"Clinic\".\"Notes\" (\"NoteId\" SERIAL PRIMARY KEY,\n"
       "  PatientId INT NOT NULL REFERENCES Patients (Id), \"lower\" INT);\n",
       {"INSERT INTO Patients (Id, \"Key\") VALUES (1, ",
        "INSERT INTO \"Clinic\".\"Notes\" (\"NoteId\", PatientId, lower) VALUES (1, ",
        "SELECT setval(pg_get_serial_sequence('Patients', 'id'), max(Id)) FROM Patients ",
        "SELECT setval(pg_get_serial_sequence('\"Clinic\".\"Notes\"', 'NoteId'), "
        "max(\"NoteId\")) FROM \"Clinic\".\"Notes\" "},
       {},
       {"\"Patients\"", "\"Id\"", "\"PatientId\""}},
      {"a sequence default set by ALTER TABLE, as pg_dump writes it",
       "CREATE TABLE public.visits (id integer NOT NULL, note text);\n"
       "CREATE SEQUENCE public.visits_id_seq;\n"
       "ALTER TABLE ONLY public.visits ALTER COLUMN id SET DEFAULT\n"
       "  nextval('public.visits_id_seq'::regclass);\n"
       "ALTER TABLE ONLY public.visits ADD CONSTRAINT visits_pkey PRIMARY KEY (id);\n",
       {"INSERT INTO visits (id, note) VALUES (1, ",
        "SELECT setval('public.visits_id_seq', max(id)) FROM visits HAVING max(id) IS NOT "
        "NULL;\nCOMMIT;\n"},
       {},
       {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const Schema schema = schema_of(test.ddl);
    const auto files = files_of(schema, spec_of(30, 5), PopulationFormat::Sql);
    ASSERT_EQ(files.size(), 1u);
    const std::string& sql = files[0].text;
    std::size_t last = 0;
    // Because last is moved to rfind, a part must follow every occurrence of the one before it.
    // For example, the wards UPDATE must come after all nurse INSERTs.
    for (const auto& part : test.in_order) {
      const std::size_t first = sql.find(part);
      // On a miss, the first 2000 characters of the export are printed to show what was written.
      ASSERT_NE(first, std::string::npos) << part << "\n" << sql.substr(0, 2000);
      EXPECT_GE(first, last) << part;
      last = sql.rfind(part);
    }
    for (const auto& part : test.absent) EXPECT_EQ(count_of(sql, part), 0u) << part;
  }
}

// The CSV files of a cycle that needs UPDATEs hold its key empty; their script loads them
// parents first with \copy and sets the key after.
TEST(PopulationRender, CsvLoadScriptCopiesInOrderAndSetsCycleKeysAfter) {
  // A hosp.wards and hosp.nurses cycle through a nullable key, plus icu.wards, which shares the
  // table name in another schema and refers to hosp.wards.
  const Schema schema = schema_of(
      "CREATE TABLE hosp.wards (id INT PRIMARY KEY, head_nurse_id INT);\n"
      "CREATE TABLE hosp.nurses (id INT PRIMARY KEY, ward_id INT NOT NULL REFERENCES hosp.wards "
      "(id));\n"
      "ALTER TABLE hosp.wards ADD FOREIGN KEY (head_nurse_id) REFERENCES hosp.nurses (id);\n"
      "CREATE TABLE icu.wards (id SERIAL PRIMARY KEY, hosp_ward INT REFERENCES hosp.wards);\n");
  const auto files = files_of(schema, spec_of(10, 2), PopulationFormat::Csv);
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  // File names keep the schema prefix, so the two wards tables get distinct files, listed parents
  // first.
  EXPECT_EQ(names, (std::vector<std::string>{"hosp.wards.csv", "hosp.nurses.csv", "icu.wards.csv",
                                             "load.sql"}));
  std::vector<std::vector<std::string>> wards;
  ASSERT_TRUE(read_csv(files[0].text, wards));
  // Column 1, head_nurse_id, is empty in every row, so \copy loads it as NULL.
  for (std::size_t r = 1; r < wards.size(); ++r) EXPECT_EQ(wards[r][1], "") << r;
  const std::string& script = files.back().text;
  // In the expected script, each file is loaded with \copy as CSV with a header, parents first.
  // The UPDATEs then set the cycle's key, setval moves icu.wards' SERIAL sequence past the ids
  // loaded, and all of it runs in one transaction.
  const std::string copies[] = {
      "BEGIN;\n\\copy hosp.wards (id, head_nurse_id) FROM 'hosp.wards.csv' WITH (FORMAT csv, "
      "HEADER true)\n",
      "\\copy hosp.nurses (id, ward_id) FROM 'hosp.nurses.csv' WITH (FORMAT csv, HEADER true)\n",
      "\\copy icu.wards (id, hosp_ward) FROM 'icu.wards.csv'",
      "UPDATE hosp.wards SET head_nurse_id = ",
      "SELECT setval(pg_get_serial_sequence('icu.wards', 'id'), max(id)) FROM icu.wards",
      "COMMIT;\n"};
  std::size_t last = 0;
  // Unlike the DDL cases, only first occurrences are ordered here.
  for (const auto& part : copies) {
    const std::size_t at = script.find(part);
    ASSERT_NE(at, std::string::npos) << part << "\n" << script;
    EXPECT_GE(at, last) << part;
    last = at;
  }
  // A ward whose patient's rows hold no nurse keeps its key NULL.
  EXPECT_GT(count_of(script, "UPDATE hosp.wards SET head_nurse_id = "), 0u);
}

namespace {

// The VALUES of each INSERT of `table` in an export.
std::vector<std::string> inserted_values(const std::string& sql, const std::string& table) {
  std::vector<std::string> values;
  // The trailing " (" keeps a search for patients from also matching patients_x.
  const std::string head = "INSERT INTO " + table + " (";
  for (std::size_t at = sql.find(head); at != std::string::npos; at = sql.find(head, at + 1)) {
    // Nine is the length of " VALUES (", so the slice starts at the first value and ends before
    // ");" and the newline. This reads single-row INSERT statements only.
    const std::size_t open = sql.find(" VALUES (", at) + 9;
    values.push_back(sql.substr(open, sql.find(");\n", open) - open));
  }
  return values;
}

}  // namespace

// Keys made only of foreign keys (a junction's two parents) never repeat, and the rows counted
// are the rows written.
TEST(PopulationRender, KeysOfForeignKeysAloneHold) {
  // patient_provider's key and drug_ingredient's unique pair are made only of two foreign keys, so
  // the generator must pick distinct parent pairs.
  const Schema schema = schema_of(
      "CREATE TABLE patients (id INT PRIMARY KEY, birth_date DATE NOT NULL);\n"
      "CREATE TABLE providers (id INT PRIMARY KEY, name TEXT);\n"
      "CREATE TABLE drugs (id INT PRIMARY KEY, name TEXT);\n"
      "CREATE TABLE ingredients (id INT PRIMARY KEY, name TEXT);\n"
      "CREATE TABLE patient_provider (patient_id INT NOT NULL REFERENCES patients (id),\n"
      "  provider_id INT NOT NULL REFERENCES providers (id), PRIMARY KEY (patient_id, "
      "provider_id));\n"
      "CREATE TABLE drug_ingredient (drug_id INT NOT NULL REFERENCES drugs (id),\n"
      "  ingredient_id INT NOT NULL REFERENCES ingredients (id), UNIQUE (drug_id, "
      "ingredient_id));\n");
  // Three seeds at 300 patients, to give repeated pairs many chances to occur.
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const GenerationSpec spec = spec_of(300, seed);
    const PopulationSummary summary = summarise(schema, spec);
    const auto files = files_of(schema, spec, PopulationFormat::Sql);
    ASSERT_EQ(files.size(), 1u);
    for (const auto& table : summary.table_rows) {
      SCOPED_TRACE(table.table);
      const auto values = inserted_values(files[0].text, table.table);
      // The INSERTs written for each table must match the summary's count for it.
      EXPECT_EQ(values.size(), table.rows);
      // A repeated VALUES list would be a repeated junction key. Tables with their own id column
      // are distinct through it anyway.
      EXPECT_EQ(std::set<std::string>(values.begin(), values.end()).size(), values.size());
    }
  }
}

// A patient who dies shows the death in FHIR (deceasedDateTime) and HL7 (PID-29, PID-30), and
// nothing of theirs in either lies after it.
TEST(PopulationRender, DeathShowsInFhirAndHl7WithNothingAfterIt) {
  // clinic-demo for 300 patients with seed 12, enough for at least three deaths.
  const Schema schema = library_schema("clinic-demo");
  const GenerationSpec spec = spec_of(300, 12);
  const auto fhir = files_of(schema, spec, PopulationFormat::Fhir);
  ASSERT_EQ(fhir.size(), 1u);
  const auto bundle = nlohmann::json::parse(fhir[0].text);
  // Keyed by the Patient's fullUrl so that subject references can be looked up directly.
  std::map<std::string, std::string> deaths;  // patient reference: death, as ISO text
  for (const auto& entry : bundle["entry"]) {
    const auto& resource = entry["resource"];
    if (resource["resourceType"] == "Patient" && resource.contains("deceasedDateTime")) {
      deaths[entry["fullUrl"].get<std::string>()] = resource["deceasedDateTime"];
    }
  }
  EXPECT_GE(deaths.size(), 3u);
  std::size_t checked = 0;
  for (const auto& entry : bundle["entry"]) {
    const auto& resource = entry["resource"];
    if (!resource.contains("subject")) continue;
    // Resources of patients who are alive are skipped.
    const auto death = deaths.find(resource["subject"]["reference"].get<std::string>());
    if (death == deaths.end()) continue;
    for (const char* when : {"effectiveDateTime", "onsetDateTime"}) {
      if (resource.contains(when)) {
        // Compared as ISO text, which sorts by time when the layouts match; a bare date sorts
        // before any time on that day.
        EXPECT_LE(resource[when].get<std::string>(), death->second) << resource.dump();
        ++checked;
      }
    }
    // An Encounter's period must start no later than the death.
    if (resource.contains("period")) {
      EXPECT_LE(resource["period"]["start"].get<std::string>(), death->second);
      ++checked;
    }
  }
  EXPECT_GT(checked, 0u);

  const auto hl7 = files_of(schema, spec, PopulationFormat::Hl7);
  ASSERT_EQ(hl7.size(), 1u);
  std::size_t dead = 0;
  std::string died;  // the current message's patient's PID-29, "" while alive
  for (const auto& fields : hl7_segments(hl7[0].text)) {
    if (fields[0] == "PID") {
      // PID-29 is the death date and time, and PID-30 the death indicator, Y only when PID-29 is
      // set.
      died = hl7_field(fields, 29);
      EXPECT_EQ(hl7_field(fields, 30), died.empty() ? "" : "Y");
      if (!died.empty()) ++dead;
    }
    // died carries over from the PID to the rest of its message, until the next PID.
    if (died.empty()) continue;
    // PV1-44 is the admit time and OBX-14 the observation time. Other segments get 0 and are not
    // compared.
    const std::size_t when = fields[0] == "PV1" ? 44 : fields[0] == "OBX" ? 14 : 0;
    if (when != 0) EXPECT_LE(hl7_field(fields, when), died) << fields[0];
  }
  EXPECT_GE(dead, 3u);
}
