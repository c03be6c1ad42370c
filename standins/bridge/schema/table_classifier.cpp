/*
 * Classifies a table by splitting its name into lowercase words and matching them against a fixed
 * list of categories, each with whole names, name parts and typical column names. classify_table
 * first tries the joined name as a whole name, then the last word of a kind, passing over neutral
 * endings. Matching columns then nudge the confidence up. With no name match, two or more typical
 * columns pick the category. classify_tables writes the result into every table of a schema.
 */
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

// Order matters: both the whole-name search and category_of_part take the first category that
// lists a name.
const Category kCategories[] = {
    {"Patient",
     {"patient", "patients", "person", "persons", "people", "demographics", "patient_demographics"},
     {"patient", "patients", "person", "persons", "people", "demographic", "demographics"},
     {"mrn", "medical_record_number", "birth_date", "date_of_birth", "dob", "birthdate", "sex",
      "gender", "ssn", "year_of_birth", "birth_datetime", "anchor_age"}},
    {"Encounter",
     {"encounter", "encounters", "visit", "visits", "admission", "admissions", "appointment",
      "appointments"},
     {"encounter", "encounters", "visit", "visits", "admission", "admissions", "appointment",
      "appointments", "episode", "episodes", "stay", "stays", "transfer", "transfers"},
     {"encounter_date", "encounter_type", "visit_date", "admit_date", "admission_date",
      "discharge_date", "admittime", "dischtime", "visit_start_date", "visit_end_date", "intime",
      "outtime"}},
    {"Diagnosis",
     {"diagnosis", "diagnoses", "condition", "conditions", "problems", "problem_list"},
     {"diagnosis", "diagnoses", "dx", "condition", "conditions", "problem", "problems"},
     {"icd10_code", "icd_code", "icd10", "diagnosis_code", "dx_code", "onset_date",
      "condition_concept_id", "condition_start_date"}},
    {"Procedure",
     {"procedure", "procedures", "surgeries"},
     {"procedure", "procedures", "surgery", "surgeries", "operation", "operations"},
     {"procedure_code", "procedure_date", "procedure_concept_id", "icd10pcs_code",
      "procedure_datetime"}},
    // Observations in general are a kind of their own only as a whole name: "observation_period"
    // is a span of time, not a result.
    {"Lab",
     {"lab", "labs", "lab_result", "lab_results", "lab_tests", "laboratory_results", "observation",
      "observations", "results", "measurement", "measurements"},
     {"lab", "labs", "laboratory", "result", "results", "specimen", "specimens", "measurement",
      "measurements", "microbiology"},
     {"loinc_code", "loinc", "result_value", "reference_range", "specimen_type", "abnormal_flag",
      "valuenum", "valueuom", "ref_range_lower", "ref_range_upper", "value_as_number", "range_low",
      "range_high", "measurement_concept_id"}},
    {"Medication",
     {"medication", "medications", "prescription", "prescriptions", "drugs", "medication_orders"},
     {"medication", "medications", "med", "meds", "prescription", "prescriptions", "drug", "drugs",
      "rx", "pharmacy"},
     {"rxnorm_code", "rxnorm", "ndc", "ndc_code", "dose", "dosage", "route", "frequency",
      "drug_name", "medication_name", "drug_concept_id", "dose_val_rx"}},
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
      "prescribers", "caregiver", "caregivers"},
     {"npi", "specialty", "license_number"}},
};

// Parts that say how a table keeps its rows, not what they are: "condition_occurrence",
// "lab_events", "diagnoses_icd". They are passed over when looking for the part that decides.
const Names kNeutralParts = {"occurrence", "occurrences", "event",   "events", "exposure",
                             "exposures",  "detail",      "details", "icd",    "item",
                             "items",      "record",      "records", "entry",  "entries",
                             "log",        "history",     "codes",   "data"};

// Scale: a whole-name match scores 0.95, the last word of a kind 0.8, an earlier word 0.6, and no
// match 0.2. Each matching column adds 0.02, counted at most twice, so a whole-name match tops out
// at 0.99.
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
    // A new part starts at an uppercase letter after a lowercase one, or at the last capital of an
    // acronym that a lowercase letter follows: "HTTPServer" splits into "http" and "server".
    // Digits make no boundary, so "Lab2Results" stays one part.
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
  // A leading "tbl", "dim" or "fact" is dropped only when other parts follow, so a table named
  // just "fact" keeps its one part.
  if (parts.size() > 1 && (parts[0] == "tbl" || parts[0] == "dim" || parts[0] == "fact")) {
    parts.erase(parts.begin());
  }
  return parts;
}

int column_hints(const Category& category, const Table& table) {
  int hints = 0;
  for (const auto& column : table.columns) {
    std::string name;
    // Matching is exact, on the lowercased name.
    for (const char c : column.name) name += lower(c);
    if (contains(category.columns, name)) ++hints;
  }
  return hints;
}

const Category* category_of_part(std::string_view part) {
  for (const auto& category : kCategories) {
    if (contains(category.parts, part)) return &category;
  }
  return nullptr;
}

// The parts of a name with each run-together part split where it ends in a known word:
// "labevents" -> "lab", "events"; "icustays" -> "icu", "stays". An ending that only says how
// rows are kept splits off only after a word of a kind ("chartevents" stays whole).
std::vector<std::string> name_words(const std::vector<std::string>& parts) {
  constexpr std::size_t kShortest = 2;
  std::vector<std::string> words;
  for (const auto& part : parts) {
    bool split = false;
    // Only a part that is neither of a kind nor neutral is tried. Each split leaves a head of at
    // least 2 bytes and a tail of at least 3, shortest head first, and the first split found is
    // the only one. Example: "icustays" fails at "ic" and splits at "icu"/"stays", since stays is
    // an Encounter part.
    for (std::size_t at = kShortest; !split && category_of_part(part) == nullptr &&
                                     !contains(kNeutralParts, part) && at + kShortest < part.size();
         ++at) {
      const std::string_view head = std::string_view(part).substr(0, at);
      const std::string_view tail = std::string_view(part).substr(at);
      split = category_of_part(tail) != nullptr ||
              (contains(kNeutralParts, tail) && category_of_part(head) != nullptr);
      if (split) {
        words.emplace_back(head);
        words.emplace_back(tail);
      }
    }
    if (!split) words.push_back(part);
  }
  return words;
}

}  // namespace

Classification classify_table(const Table& table) {
  // A table is named by its name within its schema: "hosp.labevents" holds lab results whatever
  // its schema is called.
  const std::vector<std::string> parts =
      name_parts(table.local_name.empty() ? table.name : table.local_name);
  std::string whole;
  // Example: "PatientLabResults" joins to "patient_lab_results", which is no whole name, so the
  // word search below decides.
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
  const std::vector<std::string> words = name_words(parts);
  bool last = true;
  // Walking from the end, neutral words are skipped without clearing last, so "diagnoses_icd"
  // still scores 0.8. A word of no kind clears it, so "patient_notes" falls back to patient at
  // 0.6.
  for (std::size_t i = words.size(); match == nullptr && i-- > 0;) {
    if (contains(kNeutralParts, words[i])) continue;
    match = category_of_part(words[i]);
    if (match != nullptr) confidence = last ? kLastPart : kEarlierPart;
    last = false;
  }
  if (match != nullptr) {
    const int hints = std::min(column_hints(*match, table), kMostNudges);
    // Example: "patients" with mrn, birth_date and sex has 3 hints, capped at 2, giving min(0.99,
    // 0.95 + 0.04) = 0.99.
    return {std::string(match->name), std::min(0.99, confidence + kColumnNudge * hints)};
  }
  // No name to go by: two or more typical columns of one kind still say something.
  const Category* best = nullptr;
  // Starting at 1 with a strict comparison means at least two matching columns are needed, and on
  // a tie the earlier category keeps the lead.
  int best_hints = 1;
  for (const auto& category : kCategories) {
    const int hints = column_hints(category, table);
    if (hints > best_hints) {
      best = &category;
      best_hints = hints;
    }
  }
  if (best == nullptr) return {"Unknown", kUnknown};
  // Two hints give 0.4, each further one adds 0.05, up to 0.55: three give 0.45, and five or more
  // give 0.55, always below any name match.
  return {std::string(best->name), std::min(0.55, 0.4 + 0.05 * (best_hints - 2))};
}

void classify_tables(Schema& schema) {
  for (auto& table : schema.tables) {
    // Overwrites any earlier classification of every table, whether or not anything matched.
    const Classification classification = classify_table(table);
    table.classification = classification.name;
    table.confidence = classification.confidence;
  }
}

}  // namespace corvane_standins::bridge
