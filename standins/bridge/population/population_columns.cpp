// What a column holds, from its name, its table and its type.
#include "population/population_columns.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

using Names = std::initializer_list<std::string_view>;

bool is_one_of(std::string_view name, Names names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool is_one_of_field(Field field, std::initializer_list<Field> fields) {
  return std::find(fields.begin(), fields.end(), field) != fields.end();
}

bool contains_any(std::string_view name, Names parts) {
  return std::any_of(parts.begin(), parts.end(),
                     [&](std::string_view part) { return name.find(part) != name.npos; });
}

bool ends_with_any(std::string_view name, Names endings) {
  return std::any_of(endings.begin(), endings.end(),
                     [&](std::string_view end) { return name.ends_with(end); });
}

bool is_numeric(TypeClass kind) { return kind == TypeClass::Integer || kind == TypeClass::Decimal; }

// The leading whole number of `text`, or 0.
std::size_t leading_number(std::string_view text) {
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > 1'000'000) return 1'000'000;
  }
  return value;
}

// Fields that name a date or time.
Field dated_field(std::string_view name, TypeClass kind) {
  const bool dated = kind == TypeClass::Date || kind == TypeClass::Timestamp ||
                     ends_with_any(name, {"_date", "_at", "_on", "_time", "_dt", "_datetime"}) ||
                     name.starts_with("date");
  if (!dated) return Field::Text;
  if (contains_any(name, {"end", "discharge", "termination", "expir", "stop", "resolved", "closed",
                          "completed", "until"})) {
    return Field::EndDate;
  }
  return Field::EventDate;
}

// The field a column of this name holds, before its type is taken into account.
Field named_field(std::string_view n, std::string_view c, TypeClass kind) {
  const bool text = kind == TypeClass::Text;
  if (is_one_of(n, {"mrn", "medical_record_number", "mrn_number"}) || n.ends_with("_mrn")) {
    return Field::Mrn;
  }
  if (is_one_of(n, {"first_name", "firstname", "given_name", "fname", "forename"})) {
    return Field::FirstName;
  }
  if (is_one_of(n, {"last_name", "lastname", "family_name", "surname", "lname"})) {
    return Field::LastName;
  }
  if (is_one_of(n, {"full_name", "patient_name", "provider_name", "person_name"}) ||
      (n == "name" && (c == "Patient" || c == "Provider"))) {
    return Field::FullName;
  }
  if (is_one_of(n, {"birth_date", "birthdate", "dob", "date_of_birth", "birth_dt"})) {
    return Field::BirthDate;
  }
  if (is_one_of(n, {"sex", "gender", "sex_at_birth", "administrative_gender"})) return Field::Sex;
  if (n == "race") return Field::Race;
  if (n == "ethnicity") return Field::Ethnicity;
  if (is_one_of(n, {"address", "address_line", "address_line1", "address_line_1", "address1",
                    "street", "street_address", "line1", "addr"})) {
    return Field::Address;
  }
  if (is_one_of(n, {"city", "town"})) return Field::City;
  if (is_one_of(n, {"state", "state_code", "province"})) return Field::State;
  if (is_one_of(n, {"zip", "zip_code", "zipcode", "postal_code", "postcode"})) return Field::Zip;
  if (contains_any(n, {"phone", "telephone", "mobile", "fax"})) return Field::Phone;
  if (contains_any(n, {"email"})) return Field::Email;
  if (n == "age" && is_numeric(kind)) return Field::Age;
  if (contains_any(n, {"deceased", "death"})) return Field::Death;
  if (is_one_of(n, {"icd10_code", "icd_code", "icd10", "icd10cm", "diagnosis_code", "dx_code",
                    "reason_code", "condition_code"}) ||
      (c == "Diagnosis" && n == "code")) {
    return Field::DiagnosisCode;
  }
  if (is_one_of(n, {"diagnosis_description", "reason_description", "diagnosis_name"}) ||
      (c == "Diagnosis" && is_one_of(n, {"description", "display", "label", "name", "diagnosis",
                                         "condition", "condition_name", "problem"}))) {
    return Field::DiagnosisLabel;
  }
  if (is_one_of(n, {"is_primary", "primary", "is_principal", "principal"}) &&
      kind == TypeClass::Boolean) {
    return Field::PrimaryFlag;
  }
  if (is_one_of(n, {"loinc_code", "loinc", "test_code", "lab_code"}) ||
      (c == "Lab" && n == "code")) {
    return Field::LabCode;
  }
  if (is_one_of(n, {"test_name", "lab_name", "test"}) ||
      (c == "Lab" && is_one_of(n, {"name", "description", "display"}))) {
    return Field::LabName;
  }
  if (is_one_of(n, {"result_value", "lab_value"}) ||
      (c == "Lab" &&
       is_one_of(n, {"value", "result", "value_numeric", "numeric_value", "value_quantity"}))) {
    return Field::LabValue;
  }
  if (text && is_one_of(n, {"unit", "units", "unit_of_measure", "uom", "result_unit"})) {
    return Field::LabUnit;
  }
  if (is_one_of(n, {"reference_range", "normal_range", "ref_range"})) return Field::LabRange;
  if (is_one_of(n, {"encounter_type", "visit_type", "encounter_class"}) ||
      (c == "Encounter" && is_one_of(n, {"type", "class"}))) {
    return Field::EncounterType;
  }
  if (is_one_of(n, {"facility", "facility_name", "location", "hospital", "site"})) {
    return Field::Facility;
  }
  if (is_one_of(n, {"department", "dept"})) return Field::Department;
  if (is_one_of(n, {"specialty", "speciality"})) return Field::Specialty;
  if (n == "npi") return Field::Npi;
  if (is_one_of(n, {"rxnorm_code", "rxnorm", "ndc", "ndc_code", "drug_code", "medication_code"})) {
    return Field::DrugCode;
  }
  if (is_one_of(n, {"drug_name", "medication_name", "medication", "drug"}) ||
      (c == "Medication" && n == "name")) {
    return Field::DrugName;
  }
  if (is_one_of(n, {"dose", "dosage", "strength"})) return Field::Dose;
  if (n == "route") return Field::Route;
  if (is_one_of(n, {"cpt_code", "cpt", "procedure_code", "hcpcs_code"})) return Field::Cpt;
  if (is_one_of(n, {"payer_name", "payer", "insurer", "carrier", "insurance_name"})) {
    return Field::Payer;
  }
  if (n == "plan_name") return Field::PlanName;
  if (n == "plan_type") return Field::PlanType;
  if (is_one_of(n, {"status", "claim_status"})) return Field::Status;
  if (is_numeric(kind) &&
      contains_any(n, {"amount", "charge", "cost", "price", "paid", "fee", "balance", "total"})) {
    return Field::Money;
  }
  if (is_numeric(kind) &&
      is_one_of(n, {"units", "quantity", "qty", "count", "refills", "days_supply"})) {
    return Field::Quantity;
  }
  const Field dated = dated_field(n, kind);
  if (dated != Field::Text) return dated;
  if (text && ends_with_any(n, {"_number", "_id", "_code", "_reference", "_ref", "_no", "_num"})) {
    return Field::Code;
  }
  return Field::Text;
}

bool fits(Field field, TypeClass kind) {
  switch (kind) {
    case TypeClass::Integer:
    case TypeClass::Decimal:
      return is_one_of_field(
          field, {Field::Age, Field::LabValue, Field::Money, Field::Quantity, Field::Number});
    case TypeClass::Boolean:
      return field == Field::PrimaryFlag || field == Field::Death || field == Field::Bool;
    case TypeClass::Date:
    case TypeClass::Timestamp:
      return is_one_of_field(field,
                             {Field::BirthDate, Field::Death, Field::EventDate, Field::EndDate});
    case TypeClass::Time:
      return field == Field::Time;
    case TypeClass::Uuid:
      return field == Field::Uuid;
    case TypeClass::Text:
      return true;
  }
  return true;
}

// A field that the column's type cannot hold gives way to the type's plain value.
Field plain_field(TypeClass kind) {
  switch (kind) {
    case TypeClass::Integer:
    case TypeClass::Decimal:
      return Field::Number;
    case TypeClass::Boolean:
      return Field::Bool;
    case TypeClass::Date:
    case TypeClass::Timestamp:
      return Field::EventDate;
    case TypeClass::Time:
      return Field::Time;
    case TypeClass::Uuid:
      return Field::Uuid;
    case TypeClass::Text:
      return Field::Text;
  }
  return Field::Text;
}

// "abnormal_flag" -> "Abnormal Flag"; only ASCII letters and digits are kept.
std::string title_of(std::string_view name) {
  std::string title;
  bool start = true;
  for (const char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 || static_cast<unsigned char>(c) > 0x7f) {
      start = true;
      continue;
    }
    if (start && !title.empty()) title += ' ';
    title += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    start = false;
  }
  return title.empty() ? "Value" : title;
}

}  // namespace

ColumnType column_type(std::string_view data_type) {
  const std::string lowered = folded(data_type);
  std::size_t end = 0;
  while (end < lowered.size() &&
         (std::isalnum(static_cast<unsigned char>(lowered[end])) != 0 || lowered[end] == '_')) {
    ++end;
  }
  const std::string_view base = std::string_view(lowered).substr(0, end);
  const std::size_t open = lowered.find('(');
  const std::string_view args =
      open == std::string::npos ? std::string_view() : std::string_view(lowered).substr(open + 1);
  ColumnType type;
  if (is_one_of(base,
                {"int", "integer", "bigint", "smallint", "tinyint", "mediumint", "int2", "int4",
                 "int8", "serial", "serial2", "serial4", "serial8", "bigserial", "smallserial"})) {
    type.kind = TypeClass::Integer;
  } else if (is_one_of(base, {"numeric", "decimal", "dec", "number"})) {
    type.kind = TypeClass::Decimal;
    if (!args.empty()) {
      const std::size_t precision = leading_number(args);
      const std::size_t digits = args.find_first_of("0123456789", args.find(','));
      const std::size_t scale = args.find(',') == args.npos || digits == args.npos
                                    ? 0
                                    : leading_number(args.substr(digits));
      type.scale = static_cast<int>(std::min<std::size_t>(scale, 6));
      if (precision > scale) type.integer_digits = static_cast<int>(precision - scale);
      if (type.scale == 0) type.kind = TypeClass::Integer;
    }
  } else if (is_one_of(base,
                       {"real", "float", "float4", "float8", "double", "money", "smallmoney"})) {
    type.kind = TypeClass::Decimal;
  } else if (is_one_of(base, {"bool", "boolean", "bit"})) {
    type.kind = TypeClass::Boolean;
  } else if (base == "date") {
    type.kind = TypeClass::Date;
  } else if (is_one_of(base, {"timestamp", "timestamptz", "datetime", "datetime2", "smalldatetime",
                              "datetimeoffset"})) {
    type.kind = TypeClass::Timestamp;
  } else if (is_one_of(base, {"time", "timetz"})) {
    type.kind = TypeClass::Time;
  } else if (is_one_of(base, {"uuid", "uniqueidentifier"})) {
    type.kind = TypeClass::Uuid;
  } else {
    type.length = args.empty() ? 0 : leading_number(args);
  }
  return type;
}

ColumnRule column_rule(const Table& table, const Column& column, bool has_parent, bool single_key) {
  ColumnRule rule;
  rule.type = column_type(column.data_type);
  rule.nullable = column.nullable && !column.primary_key;
  rule.title = title_of(column.name);
  if (has_parent) {
    rule.field = Field::Foreign;
  } else if (column.primary_key) {
    rule.field = single_key ? Field::Key : Field::Ordinal;
  } else {
    const Field named = named_field(folded(column.name), table.classification, rule.type.kind);
    rule.field = fits(named, rule.type.kind) ? named : plain_field(rule.type.kind);
  }
  return rule;
}

}  // namespace corvane_standins::bridge
