// The stand-in Bridge's records keep time order: for a hospital schema of ten tables every
// patient's dates follow one another (birth, visits, what happens at a visit, coverage and the
// claims it pays), read back from the CSV files; and the FHIR bundle holds every table that
// has a resource of its own.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "population/population_render.hpp"
#include "population_fixtures.hpp"
#include "population_formats.hpp"

namespace {

using namespace corvane_standins::bridge;
using namespace corvane_standins::bridge::test_support;

const std::string kHospital = R"sql(
CREATE TABLE patients (id SERIAL PRIMARY KEY, mrn VARCHAR(20) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL, last_name VARCHAR(100) NOT NULL, birth_date DATE NOT NULL,
  sex VARCHAR(10) NOT NULL, deceased_date DATE);
CREATE TABLE providers (id SERIAL PRIMARY KEY, npi VARCHAR(10) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL, last_name VARCHAR(100) NOT NULL, specialty VARCHAR(100));
CREATE TABLE encounters (id SERIAL PRIMARY KEY,
  patient_id INTEGER NOT NULL REFERENCES patients (id), provider_id INTEGER REFERENCES providers (id),
  encounter_type VARCHAR(50) NOT NULL, admit_date TIMESTAMP NOT NULL, discharge_date TIMESTAMP,
  reason_code VARCHAR(20));
CREATE TABLE diagnoses (id SERIAL PRIMARY KEY,
  encounter_id INTEGER NOT NULL REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id), icd10_code VARCHAR(10) NOT NULL,
  diagnosed_on DATE NOT NULL);
CREATE TABLE lab_results (id SERIAL PRIMARY KEY,
  encounter_id INTEGER NOT NULL REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id), loinc_code VARCHAR(10) NOT NULL,
  result_value NUMERIC(12,4), collected_at TIMESTAMP NOT NULL);
CREATE TABLE medications (id SERIAL PRIMARY KEY,
  encounter_id INTEGER NOT NULL REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  prescriber_id INTEGER REFERENCES providers (id), rxnorm_code VARCHAR(20) NOT NULL,
  drug_name VARCHAR(200) NOT NULL, start_date DATE NOT NULL, end_date DATE);
CREATE TABLE insurance_plans (id SERIAL PRIMARY KEY, payer_name VARCHAR(100) NOT NULL,
  plan_name VARCHAR(100) NOT NULL, plan_type VARCHAR(20) NOT NULL);
CREATE TABLE coverages (id SERIAL PRIMARY KEY,
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  plan_id INTEGER NOT NULL REFERENCES insurance_plans (id), member_id VARCHAR(30) NOT NULL,
  effective_date DATE NOT NULL, termination_date DATE);
CREATE TABLE claims (id SERIAL PRIMARY KEY, claim_number VARCHAR(30) NOT NULL UNIQUE,
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  encounter_id INTEGER REFERENCES encounters (id),
  coverage_id INTEGER REFERENCES coverages (id),
  provider_id INTEGER NOT NULL REFERENCES providers (id), service_date DATE NOT NULL,
  total_charge NUMERIC(10,2) NOT NULL);
CREATE TABLE payments (id SERIAL PRIMARY KEY, claim_id INTEGER NOT NULL REFERENCES claims (id),
  paid_amount NUMERIC(10,2) NOT NULL, paid_on DATE NOT NULL);
)sql";

using Row = std::map<std::string, std::string>;
using Table = std::map<std::string, Row>;  // by id

// Each table's rows by id, each row by column name.
std::map<std::string, Table> tables_of(const Schema& schema, const GenerationSpec& spec) {
  // Renders the population as CSV and rebuilds each table from the file's text. Rows are keyed by
  // their id text, so later lookups by a foreign-key value find the row it refers to.
  std::map<std::string, Table> tables;
  auto files = render_population(schema, spec, PopulationFormat::Csv);
  EXPECT_TRUE(files.ok());
  // When rendering fails, the empty map is returned after the failure is recorded, so every loop
  // over it below sees no rows.
  if (!files.ok()) return tables;
  for (const auto& file : files.value()) {
    if (!file.name.ends_with(".csv")) continue;  // the load script
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(read_csv(file.text, records)) << file.name;
    // A file with no records, not even a header, is skipped and so creates no entry for its table.
    if (records.empty()) continue;
    // The table name is the file name without its last four characters; for example,
    // "patients.csv" becomes "patients".
    Table& table = tables[file.name.substr(0, file.name.size() - 4)];
    // Record 0 is the header, and its cells give the column names for every later record.
    for (std::size_t r = 1; r < records.size(); ++r) {
      Row row;
      // The loop stops at the shorter of header and record. A short record therefore leaves its
      // last columns out of the Row, and a later .at on such a column throws std::out_of_range.
      for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c) {
        row[records[0][c]] = records[r][c];
      }
      // Keying by id text orders rows as strings ("10" before "2"). A repeated id keeps only the
      // last row, which is why rows_of exists for checks that must see every row.
      table[row["id"]] = row;
    }
  }
  return tables;
}

// Keeps the first ten characters. A date such as "2026-01-01" is unchanged, a timestamp such as
// "2026-01-01T23:59:59" is cut to its day, and shorter or empty text comes back whole.
std::string day_of(const std::string& value) { return value.substr(0, 10); }

// `value` lies within [from, to], by day when either is a date; an empty `to` is open.
::testing::AssertionResult within(const std::string& what, const std::string& value,
                                  const std::string& from, const std::string& to) {
  // Compares by day as soon as any of the three values is exactly ten characters, a bare date. For
  // example, value "2020-03-04T10:00:00" against a to of "2020-03-04" fails as whole strings but
  // passes by day.
  const bool by_day = value.size() == 10 || from.size() == 10 || (!to.empty() && to.size() == 10);
  const auto at = [by_day](const std::string& text) { return by_day ? day_of(text) : text; };
  // Order is plain string order, which follows time only for ISO text of one shape. An empty value
  // always fails. An empty from is open as well, since nothing sorts below "".
  if (value.empty() || at(value) < at(from) || (!to.empty() && at(value) > at(to))) {
    return ::testing::AssertionFailure()
           << what << " " << value << " is not within " << from << " to " << to;
  }
  return ::testing::AssertionSuccess();
}

const Row& parent(std::map<std::string, Table>& tables, const std::string& table,
                  const std::string& id) {
  // tables[table] inserts an empty Table when the name is absent. An unknown table therefore reads
  // as a missing id rather than an error.
  const auto found = tables[table].find(id);
  EXPECT_NE(found, tables[table].end()) << table << " " << id;
  // The static empty Row outlives the call, so the returned reference stays valid. Any .at on it
  // throws std::out_of_range once the failed lookup has been recorded.
  static const Row none;
  return found == tables[table].end() ? none : found->second;
}

TEST(PopulationRecords, EveryPatientsDatesKeepTheirOrder) {
  const Schema schema = schema_of(kHospital);
  ASSERT_EQ(schema.tables.size(), 10u);
  // Two seeds are used so that the ordering cannot hold by the chance of one random draw.
  for (const std::uint64_t seed : {7u, 1234u}) {
    SCOPED_TRACE(seed);
    auto tables = tables_of(schema, spec_of(300, seed));
    // Serves as the upper bound for every date. It is compared as text, or cut to its day whenever
    // one side is a bare date.
    const std::string reference = "2026-01-01T23:59:59";
    for (const auto& [id, encounter] : tables["encounters"]) {
      const Row& patient = parent(tables, "patients", encounter.at("patient_id"));
      // An ASSERT here ends the test, since later checks would read through a patient that may be
      // the empty Row.
      ASSERT_TRUE(
          within("admission", encounter.at("admit_date"), patient.at("birth_date"), reference));
      // The discharge must be filled and no earlier than the admission.
      EXPECT_TRUE(within("discharge", encounter.at("discharge_date"), encounter.at("admit_date"),
                         reference));
    }
    // Diagnoses, lab results and medications each date their row in a different column. Each row
    // must name the same patient as its encounter and fall inside that stay. An empty
    // discharge_date leaves the stay open at its end.
    for (const std::string table : {"diagnoses", "lab_results", "medications"}) {
      const std::string column = table == "diagnoses"     ? "diagnosed_on"
                                 : table == "lab_results" ? "collected_at"
                                                          : "start_date";
      for (const auto& [id, row] : tables[table]) {
        const Row& encounter = parent(tables, "encounters", row.at("encounter_id"));
        ASSERT_EQ(encounter.at("patient_id"), row.at("patient_id")) << table << " " << id;
        ASSERT_TRUE(within(table + " " + id, row.at(column), encounter.at("admit_date"),
                           encounter.at("discharge_date")));
      }
    }
    for (const auto& [id, medication] : tables["medications"]) {
      // An empty end_date fails here, because within rejects an empty value.
      EXPECT_TRUE(
          within("medication end", medication.at("end_date"), medication.at("start_date"), ""));
    }
    for (const auto& [id, coverage] : tables["coverages"]) {
      const Row& patient = parent(tables, "patients", coverage.at("patient_id"));
      // The coverage must start no earlier than the patient's birth, with no upper bound.
      EXPECT_TRUE(within("coverage", coverage.at("effective_date"), patient.at("birth_date"), ""));
      // A coverage lasts a year at least.
      EXPECT_GT(day_of(coverage.at("termination_date")).substr(0, 4),
                day_of(coverage.at("effective_date")).substr(0, 4))
          << id;
    }
    // Counts claims so the checks below cannot pass on an empty table. The threshold of 100 is for
    // 300 patients.
    std::size_t claims = 0;
    for (const auto& [id, claim] : tables["claims"]) {
      ++claims;
      const Row& patient = parent(tables, "patients", claim.at("patient_id"));
      EXPECT_TRUE(within("claim", claim.at("service_date"), patient.at("birth_date"), reference));
      // An empty CSV field stands for a missing coverage_id or encounter_id, and the check for
      // that reference is skipped.
      if (!claim.at("coverage_id").empty()) {
        const Row& coverage = parent(tables, "coverages", claim.at("coverage_id"));
        EXPECT_EQ(coverage.at("patient_id"), claim.at("patient_id"));
        // The service date must fall between the coverage's effective and termination dates. An
        // empty termination is open.
        EXPECT_TRUE(within("claim " + id, claim.at("service_date"), coverage.at("effective_date"),
                           coverage.at("termination_date")));
      }
      if (!claim.at("encounter_id").empty()) {
        const Row& encounter = parent(tables, "encounters", claim.at("encounter_id"));
        EXPECT_EQ(encounter.at("patient_id"), claim.at("patient_id"));
        EXPECT_TRUE(within("claim " + id, claim.at("service_date"), encounter.at("admit_date"),
                           encounter.at("discharge_date")));
      }
    }
    EXPECT_GT(claims, 100u);
    // Each payment must be dated on or after its claim's service date and no later than the
    // reference.
    for (const auto& [id, payment] : tables["payments"]) {
      const Row& claim = parent(tables, "claims", payment.at("claim_id"));
      EXPECT_TRUE(
          within("payment " + id, payment.at("paid_on"), claim.at("service_date"), reference));
    }
  }
}

// Spans found from pairs of date columns, rows within the rows they refer to, one death at
// most, after everything else, and birth fields that agree.

// Every row of every table, in file order.
std::map<std::string, std::vector<Row>> rows_of(const Schema& schema, const GenerationSpec& spec) {
  // Unlike tables_of, this keeps every row in file order, including repeated ids. A table whose
  // file has no records still gets an empty vector.
  std::map<std::string, std::vector<Row>> tables;
  auto files = render_population(schema, spec, PopulationFormat::Csv);
  EXPECT_TRUE(files.ok());
  if (!files.ok()) return tables;
  for (const auto& file : files.value()) {
    if (!file.name.ends_with(".csv")) continue;
    std::vector<std::vector<std::string>> records;
    EXPECT_TRUE(read_csv(file.text, records)) << file.name;
    auto& rows = tables[file.name.substr(0, file.name.size() - 4)];
    for (std::size_t r = 1; r < records.size(); ++r) {
      Row row;
      for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c) {
        row[records[0][c]] = records[r][c];
      }
      rows.push_back(row);
    }
  }
  return tables;
}

TEST(PopulationRecords, RowsLieWithinTheSpansTheyReferTo) {
  const Schema schema = schema_of(ddl_fixture("hospital_spans.sql"));
  // The table and column names used below are read from the hospital_spans fixture.
  auto tables = tables_of(schema, spec_of(400, 21));
  std::size_t checked = 0;
  std::size_t in_stays = 0;
  for (const auto& [id, admission] : tables["admissions"]) {
    const Row& patient = parent(tables, "patients", admission.at("patient_id"));
    // An empty deceased_date leaves the span open, so living patients are bounded only by birth.
    EXPECT_TRUE(within("admission " + id, admission.at("admittime"), patient.at("birth_date"),
                       patient.at("deceased_date")));
    EXPECT_TRUE(within("discharge " + id, admission.at("dischtime"), admission.at("admittime"),
                       patient.at("deceased_date")));
  }
  for (const auto& [id, stay] : tables["icustays"]) {
    const Row& admission = parent(tables, "admissions", stay.at("admission_id"));
    EXPECT_EQ(admission.at("patient_id"), stay.at("patient_id")) << id;
    for (const char* column : {"intime", "outtime"}) {
      EXPECT_TRUE(within(std::string("stay ") + column + " " + id, stay.at(column),
                         admission.at("admittime"), admission.at("dischtime")));
    }
    EXPECT_TRUE(within("stay " + id, stay.at("outtime"), stay.at("intime"), ""));
    ++checked;
  }
  for (const auto& [id, lab] : tables["labevents"]) {
    // Labs without an admission are skipped and not counted in checked.
    if (lab.at("admission_id").empty()) continue;
    const Row& admission = parent(tables, "admissions", lab.at("admission_id"));
    EXPECT_EQ(admission.at("patient_id"), lab.at("patient_id")) << id;
    EXPECT_TRUE(within("lab " + id, lab.at("charttime"), admission.at("admittime"),
                       admission.at("dischtime")));
    ++checked;
    // A lab with a stay must name a stay of its own admission and fall inside that stay's times.
    if (lab.at("icustay_id").empty()) continue;
    // A stay of the lab's own admission.
    const Row& stay = parent(tables, "icustays", lab.at("icustay_id"));
    EXPECT_EQ(stay.at("admission_id"), lab.at("admission_id")) << "lab " << id;
    EXPECT_TRUE(within("lab " + id, lab.at("charttime"), stay.at("intime"), stay.at("outtime")));
    ++in_stays;
  }
  // Requires more than 20 labs inside stays, so the nested check is really exercised.
  EXPECT_GT(in_stays, 20u);
  std::size_t long_coverages = 0;
  for (const auto& [id, coverage] : tables["coverages"]) {
    EXPECT_TRUE(
        within("coverage " + id, coverage.at("effective_to"), coverage.at("effective_from"), ""));
    if (coverage.at("effective_to") > coverage.at("effective_from")) ++long_coverages;
  }
  EXPECT_GT(long_coverages, tables["coverages"].size() / 2);
  for (const auto& [id, claim] : tables["claims"]) {
    // Every claim must name a coverage. An empty coverage_id would reach parent and fail.
    const Row& coverage = parent(tables, "coverages", claim.at("coverage_id"));
    EXPECT_EQ(coverage.at("patient_id"), claim.at("patient_id")) << id;
    for (const char* column : {"service_from", "service_to"}) {
      EXPECT_TRUE(within(std::string("claim ") + column + " " + id, claim.at(column),
                         coverage.at("effective_from"), coverage.at("effective_to")));
      // This continue skips only the admission check for the current column. The coverage check
      // above has already run for it.
      if (claim.at("admission_id").empty()) continue;
      const Row& admission = parent(tables, "admissions", claim.at("admission_id"));
      EXPECT_TRUE(within(std::string("claim ") + column + " " + id, claim.at(column),
                         admission.at("admittime"), admission.at("dischtime")));
    }
    ++checked;
  }
  // checked sums ICU stays, labs with an admission and claims.
  EXPECT_GT(checked, 200u);
}

TEST(PopulationRecords, APatientDiesAtMostOnceAfterEverythingElse) {
  const Schema schema = schema_of(ddl_fixture("hospital_spans.sql"));
  // Uses rows_of because a second death row for a patient would be lost when rows are keyed by id.
  const auto all = rows_of(schema, spec_of(1500, 4));
  std::map<std::string, std::string> died;  // patient id: death date
  for (const Row& death : all.at("death")) {
    // emplace returns false when the patient already has a death. The first date stays in died.
    EXPECT_TRUE(died.emplace(death.at("patient_id"), death.at("death_date")).second)
        << "patient " << death.at("patient_id") << " dies twice";
    EXPECT_EQ(day_of(death.at("death_datetime")), death.at("death_date"));
  }
  EXPECT_GT(died.size(), 5u);
  for (const Row& patient : all.at("patients")) {
    const auto found = died.find(patient.at("id"));
    // Each patient's deceased_date must equal their death row's date, and must be empty for
    // patients with no death row.
    EXPECT_EQ(patient.at("deceased_date"), found == died.end() ? "" : found->second)
        << "patient " << patient.at("id");
  }
  // Nothing of a patient is dated after their death.
  for (const auto& [table, rows] : all) {
    // Every other table is read through patient_id, so each must carry that column or .at throws.
    if (table == "death" || table == "patients") continue;
    for (const Row& row : rows) {
      const auto found = died.find(row.at("patient_id"));
      if (found == died.end()) continue;
      for (const auto& [column, value] : row) {
        // A column counts as a date when its name contains "time", "date", "service" or
        // "effective".
        if (column.find("time") == std::string::npos && column.find("date") == std::string::npos &&
            column.find("service") == std::string::npos &&
            column.find("effective") == std::string::npos) {
          continue;
        }
        // An empty value becomes "", which sorts at or below any death date, so a blank date
        // column always passes.
        EXPECT_LE(day_of(value), found->second) << table << "." << column;
      }
    }
  }
}

TEST(PopulationRecords, BirthFieldsAgree) {
  const auto all = rows_of(schema_of(ddl_fixture("hospital_spans.sql")), spec_of(300, 6));
  // rows_of keeps every row, so the count must match the 300 patients asked for.
  ASSERT_EQ(all.at("patients").size(), 300u);
  for (const Row& patient : all.at("patients")) {
    const std::string& born = patient.at("birth_date");
    // birth_date is split by position: year at 0-3, month at 5-6, day at 8-9. stoi drops leading
    // zeros, so for "1984-03-07" a month_of_birth of "3" or "03" both match.
    EXPECT_EQ(patient.at("year_of_birth"), born.substr(0, 4));
    EXPECT_EQ(std::stoi(patient.at("month_of_birth")), std::stoi(born.substr(5, 2)));
    EXPECT_EQ(std::stoi(patient.at("day_of_birth")), std::stoi(born.substr(8, 2)));
    EXPECT_EQ(day_of(patient.at("birth_datetime")), born);
  }
}

TEST(PopulationRecords, EveryClinicVisitHasAReason) {
  auto tables = tables_of(library_schema("clinic-demo"), spec_of(200, 3));
  ASSERT_FALSE(tables["encounters"].empty());
  std::map<std::string, std::size_t> reasons;
  for (const auto& [id, encounter] : tables["encounters"]) {
    EXPECT_FALSE(encounter.at("reason_code").empty()) << id;
    ++reasons[encounter.at("reason_code")];
  }
  EXPECT_GT(reasons.size(), 5u);
}

}  // namespace

namespace {

TEST(PopulationRecords, TheFhirBundleHoldsEveryTableWithAResource) {
  const Schema schema = schema_of(kHospital);
  const GenerationSpec spec = spec_of(120, 9);
  auto tables = tables_of(schema, spec);
  auto files = render_population(schema, spec, PopulationFormat::Fhir);
  ASSERT_TRUE(files.ok());
  // FHIR output must be exactly one file, the bundle.
  ASSERT_EQ(files.value().size(), 1u);
  const nlohmann::json bundle = nlohmann::json::parse(files.value()[0].text);
  std::map<std::string, std::size_t> kinds;
  std::set<std::string> urls;
  // Counts resources by type and collects each entry's fullUrl. The set collapses duplicates, so a
  // reference matches at most once.
  for (const auto& entry : bundle["entry"]) {
    ++kinds[entry["resource"]["resourceType"]];
    urls.insert(entry["fullUrl"].get<std::string>());
  }
  // Every table of the schema has a resource, one per row.
  const std::map<std::string, std::string> resource_of = {{"patients", "Patient"},
                                                          {"providers", "Practitioner"},
                                                          {"encounters", "Encounter"},
                                                          {"diagnoses", "Condition"},
                                                          {"lab_results", "Observation"},
                                                          {"medications", "MedicationRequest"},
                                                          {"insurance_plans", "InsurancePlan"},
                                                          {"coverages", "Coverage"},
                                                          {"claims", "Claim"},
                                                          {"payments", "PaymentReconciliation"}};
  // Each table must have rows and exactly one resource of its kind per row. kinds[kind] reads 0
  // for a missing kind.
  for (const auto& [table, kind] : resource_of) {
    EXPECT_GT(tables[table].size(), 0u) << table;
    EXPECT_EQ(kinds[kind], tables[table].size()) << table;
  }
  // Equal sizes mean the bundle holds no resource type outside the table mapping.
  EXPECT_EQ(kinds.size(), resource_of.size());
  // Every reference points at a resource of the bundle.
  std::size_t references = 0;
  // The lambda takes itself as a parameter, since a lambda cannot name itself. It walks every
  // object and array, and any object with a "reference" key must point at a collected fullUrl.
  const auto check = [&](const nlohmann::json& value, const auto& self) -> void {
    if (value.is_object()) {
      if (value.contains("reference")) {
        ++references;
        EXPECT_EQ(urls.count(value["reference"].get<std::string>()), 1u) << value.dump();
      }
      for (const auto& [key, member] : value.items()) self(member, self);
    } else if (value.is_array()) {
      for (const auto& member : value) self(member, self);
    }
  };
  check(bundle, check);
  // References must outnumber twice the claim count; for example, 50 claims need more than 100.
  EXPECT_GT(references, tables["claims"].size() * 2);
  for (const auto& entry : bundle["entry"]) {
    const auto& resource = entry["resource"];
    if (resource["resourceType"] == "Claim") {
      EXPECT_TRUE(resource.contains("patient"));
      EXPECT_TRUE(resource.contains("provider"));
      EXPECT_TRUE(resource.contains("created"));
    } else if (resource["resourceType"] == "MedicationRequest") {
      // The first coding of each MedicationRequest must name the RxNorm system, and the request
      // must refer to its encounter.
      EXPECT_EQ(resource["medicationCodeableConcept"]["coding"][0]["system"],
                "http://www.nlm.nih.gov/research/umls/rxnorm");
      EXPECT_TRUE(resource.contains("encounter"));
    }
  }
}

TEST(PopulationRecords, ADeathDateThatMustBeGivenComesAfterEveryVisit) {
  // deceased_date is NOT NULL, so every patient has a death date that closes the span checked
  // below.
  const Schema schema = schema_of(
      "CREATE TABLE patients (id SERIAL PRIMARY KEY, birth_date DATE NOT NULL,\n"
      "  deceased_date DATE NOT NULL);\n"
      "CREATE TABLE encounters (id SERIAL PRIMARY KEY,\n"
      "  patient_id INTEGER NOT NULL REFERENCES patients (id), admit_date TIMESTAMP NOT NULL);");
  auto tables = tables_of(schema, spec_of(100, 11));
  ASSERT_FALSE(tables["encounters"].empty());
  for (const auto& [id, encounter] : tables["encounters"]) {
    const Row& patient = parent(tables, "patients", encounter.at("patient_id"));
    EXPECT_TRUE(within("admission " + id, encounter.at("admit_date"), patient.at("birth_date"),
                       patient.at("deceased_date")));
  }
}

TEST(PopulationRecords, TheFhirBundleLeavesOutOnlyTablesWithoutAResource) {
  const Schema schema = library_schema("claims-billing");
  const GenerationSpec spec = spec_of(60, 5);
  auto tables = tables_of(schema, spec);
  auto files = render_population(schema, spec, PopulationFormat::Fhir);
  ASSERT_TRUE(files.ok());
  std::map<std::string, std::size_t> kinds;
  // Reads the first file, assuming the render returned at least one.
  const nlohmann::json bundle = nlohmann::json::parse(files.value()[0].text);
  for (const auto& entry : bundle["entry"]) {
    ++kinds[entry["resource"]["resourceType"]];
  }
  // The whole map is compared, so a missing or extra resource type fails. Patients are fixed at
  // the 60 asked for, and tables without a resource add no entries.
  EXPECT_EQ(kinds, (std::map<std::string, std::size_t>{
                       {"Claim", tables["claims"].size()},
                       {"Coverage", tables["coverages"].size()},
                       {"InsurancePlan", tables["insurance_plans"].size()},
                       {"Patient", 60},
                       {"PaymentReconciliation", tables["payments"].size()},
                       {"Practitioner", tables["providers"].size()}}));
}

}  // namespace
