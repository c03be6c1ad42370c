#include "schema/table_classifier.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace corvane_standins::bridge {
namespace {

using Names = std::vector<std::string_view>;

struct Category {
  std::string_view name;
  Names whole;    // whole table names of this kind
  Names parts;    // parts of a table name that point at it
  Names columns;  // column names typical of it
};

const Category kCategories[] = {
    {"Patient",
     {"patient", "patients", "person", "persons", "people", "demographics", "patient_demographics"},
     {"patient", "patients", "person", "persons", "people", "demographic", "demographics"},
     {"mrn", "medical_record_number", "birth_date", "date_of_birth", "dob", "birthdate", "sex",
      "gender", "ssn"}},
    {"Encounter",
     {"encounter", "encounters", "visit", "visits", "admission", "admissions", "appointment",
      "appointments"},
     {"encounter", "encounters", "visit", "visits", "admission", "admissions", "appointment",
      "appointments", "episode", "episodes", "stay", "stays"},
     {"encounter_date", "encounter_type", "visit_date", "admit_date", "admission_date",
      "discharge_date"}},
    {"Diagnosis",
     {"diagnosis", "diagnoses", "condition", "conditions", "problems", "problem_list"},
     {"diagnosis", "diagnoses", "dx", "condition", "conditions", "problem", "problems"},
     {"icd10_code", "icd_code", "icd10", "diagnosis_code", "dx_code", "onset_date"}},
    {"Lab",
     {"lab", "labs", "lab_result", "lab_results", "lab_tests", "laboratory_results", "observations",
      "results"},
     {"lab", "labs", "laboratory", "observation", "observations", "result", "results", "specimen",
      "specimens"},
     {"loinc_code", "loinc", "result_value", "reference_range", "specimen_type", "abnormal_flag"}},
    {"Medication",
     {"medication", "medications", "prescription", "prescriptions", "drugs", "medication_orders"},
     {"medication", "medications", "med", "meds", "prescription", "prescriptions", "drug", "drugs",
      "rx", "pharmacy"},
     {"rxnorm_code", "rxnorm", "ndc", "ndc_code", "dose", "dosage", "route", "frequency",
      "drug_name", "medication_name"}},
    {"Billing",
     {"billing", "bills", "claim", "claims", "claim_lines", "charges", "invoices", "payments"},
     {"billing", "bill", "bills", "claim", "claims", "charge", "charges", "invoice", "invoices",
      "payment", "payments"},
     {"billed_amount", "paid_amount", "cpt_code", "claim_number", "total_charge", "charge_amount"}},
    {"Insurance",
     {"insurance", "insurance_plans", "insurers", "payers", "coverage", "coverages", "policies",
      "patient_insurance"},
     {"insurance", "insurer", "insurers", "payer", "payers", "coverage", "coverages", "policy",
      "policies"},
     {"payer_name", "plan_name", "member_id", "group_number", "policy_number", "subscriber_id"}},
    {"Provider",
     {"provider", "providers", "physicians", "doctors", "clinicians", "practitioners", "staff"},
     {"provider", "providers", "physician", "physicians", "doctor", "doctors", "clinician",
      "clinicians", "practitioner", "practitioners", "staff", "nurse", "nurses", "prescriber",
      "prescribers"},
     {"npi", "specialty", "license_number"}},
};

constexpr double kWholeName = 0.95;
constexpr double kLastPart = 0.8;
constexpr double kEarlierPart = 0.6;
constexpr double kUnknown = 0.2;
constexpr double kColumnNudge = 0.02;
constexpr int kMostNudges = 2;

bool contains(const Names& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// "PatientLabResults", "tbl_patient-results" -> {"patient", "lab", "results"}.
std::vector<std::string> name_parts(std::string_view name) {
  std::vector<std::string> parts;
  std::string part;
  const auto is_upper = [](char c) { return std::isupper(static_cast<unsigned char>(c)) != 0; };
  const auto is_lower = [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
      continue;
    }
    const bool boundary = i > 0 && is_upper(c) &&
                          (is_lower(name[i - 1]) ||
                           (is_upper(name[i - 1]) && i + 1 < name.size() && is_lower(name[i + 1])));
    if (boundary && !part.empty()) {
      parts.push_back(std::move(part));
      part.clear();
    }
    part += lower(c);
  }
  if (!part.empty()) parts.push_back(std::move(part));
  if (parts.size() > 1 && (parts[0] == "tbl" || parts[0] == "dim" || parts[0] == "fact")) {
    parts.erase(parts.begin());
  }
  return parts;
}

int column_hints(const Category& category, const Table& table) {
  int hints = 0;
  for (const auto& column : table.columns) {
    std::string name;
    for (const char c : column.name) name += lower(c);
    if (contains(category.columns, name)) ++hints;
  }
  return hints;
}

}  // namespace

Classification classify_table(const Table& table) {
  const std::vector<std::string> parts = name_parts(table.name);
  std::string whole;
  for (const auto& part : parts) whole += (whole.empty() ? "" : "_") + part;

  const Category* match = nullptr;
  double confidence = kUnknown;
  for (const auto& category : kCategories) {
    if (contains(category.whole, whole)) {
      match = &category;
      confidence = kWholeName;
      break;
    }
  }
  // The last part that points at a kind decides: "encounter_diagnoses" lists diagnoses.
  for (std::size_t i = parts.size(); match == nullptr && i-- > 0;) {
    for (const auto& category : kCategories) {
      if (contains(category.parts, parts[i])) {
        match = &category;
        confidence = i + 1 == parts.size() ? kLastPart : kEarlierPart;
        break;
      }
    }
  }
  if (match != nullptr) {
    const int hints = std::min(column_hints(*match, table), kMostNudges);
    return {std::string(match->name), std::min(0.99, confidence + kColumnNudge * hints)};
  }
  // No name to go by: two or more typical columns of one kind still say something.
  const Category* best = nullptr;
  int best_hints = 1;
  for (const auto& category : kCategories) {
    const int hints = column_hints(category, table);
    if (hints > best_hints) {
      best = &category;
      best_hints = hints;
    }
  }
  if (best == nullptr) return {"Unknown", kUnknown};
  return {std::string(best->name), std::min(0.55, 0.4 + 0.05 * (best_hints - 2))};
}

void classify_tables(Schema& schema) {
  for (auto& table : schema.tables) {
    const Classification classification = classify_table(table);
    table.classification = classification.name;
    table.confidence = classification.confidence;
  }
}

}  // namespace corvane_standins::bridge
