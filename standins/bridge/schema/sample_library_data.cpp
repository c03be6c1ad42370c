// The built-in sample schemas as DDL.
#include "schema/sample_library.hpp"

namespace corvane_standins::bridge {
namespace {

// The smallest sample: two tables. Its one foreign key is declared as a named table constraint at
// the end of encounters, where the other samples write REFERENCES inline on the column. Like the
// other scripts, the raw literal starts and ends with a newline and each statement ends with a
// semicolon.
constexpr std::string_view kClinicDemo = R"sql(
CREATE TABLE patients (
  id SERIAL PRIMARY KEY,
  mrn VARCHAR(20) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL,
  last_name VARCHAR(100) NOT NULL,
  birth_date DATE NOT NULL,
  sex VARCHAR(10) NOT NULL,
  race VARCHAR(50),
  ethnicity VARCHAR(50),
  state VARCHAR(2),
  zip_code VARCHAR(10)
);

CREATE TABLE encounters (
  id SERIAL PRIMARY KEY,
  patient_id INTEGER NOT NULL,
  encounter_date TIMESTAMP NOT NULL,
  encounter_type VARCHAR(50) NOT NULL,
  reason_code VARCHAR(20),
  discharge_date TIMESTAMP,
  CONSTRAINT fk_encounters_patient_id FOREIGN KEY (patient_id) REFERENCES patients (id)
);
)sql";

// Six tables. diagnoses and lab_results each reference both encounters and patients. providers is
// reached from two columns, encounters.provider_id and medications.prescriber_id. Those two and
// medications.encounter_id are nullable, so those keys are optional, while every patient_id is NOT
// NULL.
constexpr std::string_view kHospitalEhr = R"sql(
CREATE TABLE patients (
  id SERIAL PRIMARY KEY,
  mrn VARCHAR(20) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL,
  last_name VARCHAR(100) NOT NULL,
  birth_date DATE NOT NULL,
  sex VARCHAR(10) NOT NULL,
  race VARCHAR(50),
  ethnicity VARCHAR(50),
  address_line VARCHAR(200),
  city VARCHAR(100),
  state VARCHAR(2),
  zip_code VARCHAR(10),
  deceased_date DATE
);

CREATE TABLE providers (
  id SERIAL PRIMARY KEY,
  npi VARCHAR(10) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL,
  last_name VARCHAR(100) NOT NULL,
  specialty VARCHAR(100),
  department VARCHAR(100)
);

CREATE TABLE encounters (
  id SERIAL PRIMARY KEY,
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  provider_id INTEGER REFERENCES providers (id),
  encounter_type VARCHAR(50) NOT NULL,
  admit_date TIMESTAMP NOT NULL,
  discharge_date TIMESTAMP,
  facility VARCHAR(100)
);

CREATE TABLE diagnoses (
  id SERIAL PRIMARY KEY,
  encounter_id INTEGER NOT NULL REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  icd10_code VARCHAR(10) NOT NULL,
  description VARCHAR(255),
  diagnosed_on DATE NOT NULL,
  is_primary BOOLEAN NOT NULL DEFAULT FALSE
);

CREATE TABLE lab_results (
  id SERIAL PRIMARY KEY,
  encounter_id INTEGER NOT NULL REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  loinc_code VARCHAR(10) NOT NULL,
  result_value NUMERIC(12,4),
  unit VARCHAR(20),
  reference_range VARCHAR(50),
  collected_at TIMESTAMP NOT NULL
);

CREATE TABLE medications (
  id SERIAL PRIMARY KEY,
  encounter_id INTEGER REFERENCES encounters (id),
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  prescriber_id INTEGER REFERENCES providers (id),
  rxnorm_code VARCHAR(20) NOT NULL,
  drug_name VARCHAR(200) NOT NULL,
  dose VARCHAR(50),
  route VARCHAR(30),
  start_date DATE NOT NULL,
  end_date DATE
);
)sql";

// Seven tables. claim_lines has no SERIAL id: its primary key is the pair (claim_id, line_number),
// so claim_id is both part of the key and a foreign key to claims. claims.coverage_id is the only
// nullable key here, and status and units carry defaults. patients and providers share their names
// with tables of the other samples but not their columns.
constexpr std::string_view kClaimsBilling = R"sql(
CREATE TABLE patients (
  id SERIAL PRIMARY KEY,
  mrn VARCHAR(20) NOT NULL UNIQUE,
  first_name VARCHAR(100) NOT NULL,
  last_name VARCHAR(100) NOT NULL,
  birth_date DATE NOT NULL,
  sex VARCHAR(10) NOT NULL,
  state VARCHAR(2)
);

CREATE TABLE insurance_plans (
  id SERIAL PRIMARY KEY,
  payer_name VARCHAR(100) NOT NULL,
  plan_name VARCHAR(100) NOT NULL,
  plan_type VARCHAR(20) NOT NULL
);

CREATE TABLE coverages (
  id SERIAL PRIMARY KEY,
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  plan_id INTEGER NOT NULL REFERENCES insurance_plans (id),
  member_id VARCHAR(30) NOT NULL,
  group_number VARCHAR(30),
  effective_date DATE NOT NULL,
  termination_date DATE
);

CREATE TABLE providers (
  id SERIAL PRIMARY KEY,
  npi VARCHAR(10) NOT NULL UNIQUE,
  name VARCHAR(200) NOT NULL,
  specialty VARCHAR(100)
);

CREATE TABLE claims (
  id SERIAL PRIMARY KEY,
  claim_number VARCHAR(30) NOT NULL UNIQUE,
  patient_id INTEGER NOT NULL REFERENCES patients (id),
  coverage_id INTEGER REFERENCES coverages (id),
  provider_id INTEGER NOT NULL REFERENCES providers (id),
  service_date DATE NOT NULL,
  status VARCHAR(20) NOT NULL DEFAULT 'submitted',
  total_charge NUMERIC(10,2) NOT NULL
);

CREATE TABLE claim_lines (
  claim_id INTEGER NOT NULL REFERENCES claims (id),
  line_number INTEGER NOT NULL,
  cpt_code VARCHAR(10) NOT NULL,
  units INTEGER NOT NULL DEFAULT 1,
  charge_amount NUMERIC(10,2) NOT NULL,
  PRIMARY KEY (claim_id, line_number)
);

CREATE TABLE payments (
  id SERIAL PRIMARY KEY,
  claim_id INTEGER NOT NULL REFERENCES claims (id),
  paid_amount NUMERIC(10,2) NOT NULL,
  paid_on DATE NOT NULL,
  payer_reference VARCHAR(50)
);
)sql";

// The entries are positional, so their fields follow the order LibrarySource declares. Each entry
// holds one of the constants above, whose text lives for the whole program. Every table name in
// the three scripts is one of the classifier's whole names (patients, lab_results, claim_lines,
// coverages and so on), so these tables are classified by name, not by their columns.
const LibrarySource kSources[] = {
    {"clinic-demo",
     "Outpatient clinic",
     "Patients and encounters with a foreign key between them.",
     "Demo",
     "1.0.0",
     {"demo", "hl7"},
     kClinicDemo},
    {"hospital-ehr",
     "Hospital EHR",
     "Patients, providers and encounters with their diagnoses, lab results and medications.",
     "EHR",
     "1.0.0",
     {"ehr", "hl7", "fhir"},
     kHospitalEhr},
    {"claims-billing",
     "Claims and billing",
     "Insurance plans, patient coverage, claims with their lines, and payments.",
     "Billing",
     "1.0.0",
     {"claims", "billing", "x12"},
     kClaimsBilling},
};

}  // namespace

// The span views the static array itself, so it stays valid for the life of the program and keeps
// the array's order: clinic-demo, hospital-ehr, claims-billing.
std::span<const LibrarySource> library_sources() { return kSources; }

}  // namespace corvane_standins::bridge
