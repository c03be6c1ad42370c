// What a column holds, from its name, its table and its type.
#include "population/population_columns.hpp"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <utility>

#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

using Names = std::initializer_list<std::string_view>;

// Exact comparison; callers pass names that are already folded.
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
  // Stops at the first non-digit, so "max)" gives 0. The cap at 1,000,000 keeps long digit runs
  // from overflowing.
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::size_t>(c - '0');
    if (value > 1'000'000) return 1'000'000;
  }
  return value;
}

bool is_dated(TypeClass kind) { return kind == TypeClass::Date || kind == TypeClass::Timestamp; }

// The first and last words of a span, as column names pair them: valid_from / valid_to.
constexpr std::pair<std::string_view, std::string_view> kSpanWords[] = {
    {"from", "to"},
    {"from", "until"},
    {"from", "thru"},
    {"from", "through"},
    {"start", "end"},
    {"start", "stop"},
    {"begin", "end"},
    {"admit", "disch"},
    {"admit", "discharge"},
    {"admission", "discharge"},
    {"in", "out"},
    {"effective", "termination"},
    {"effective", "expiration"},
    {"effective", "expiry"},
    {"effective", "end"},
    {"onset", "abatement"},
    {"onset", "resolution"},
    {"open", "close"},
    {"opened", "closed"},
    {"enroll", "disenroll"},
};

// Whether `name` ends a span that another dated column of the table begins: the same name with
// a first word in place of a last one, at the start of a word ("effective_to" and
// "effective_from", "outtime" and "intime").
bool ends_a_span(const Table& table, std::string_view name) {
  // For "effective_to", "to" is found at 10 and the start name built is "effective_from"; for
  // "outtime", "out" gives "intime". Every occurrence of the last word is tried in turn.
  for (const auto& [first, last] : kSpanWords) {
    for (std::size_t at = name.find(last); at != name.npos; at = name.find(last, at + 1)) {
      // The last word must start the name or follow '_', so the "to" inside "photo_date" is passed
      // over.
      if (at > 0 && name[at - 1] != '_') continue;
      const std::string start = std::string(name.substr(0, at)) + std::string(first) +
                                std::string(name.substr(at + last.size()));
      const bool paired =
          std::any_of(table.columns.begin(), table.columns.end(), [&](const Column& column) {
            return folded(column.name) == start && is_dated(column_type(column.data_type).kind);
          });
      if (paired) return true;
    }
  }
  return false;
}

// Fields that name a date or time.
Field dated_field(const Table& table, std::string_view name, TypeClass kind) {
  // A text column named "visit_date" counts as dated by its name alone, but the span test below
  // needs a dated type.
  const bool dated = is_dated(kind) ||
                     ends_with_any(name, {"_date", "_at", "_on", "_time", "_dt", "_datetime"}) ||
                     name.starts_with("date");
  if (!dated) return Field::Text;
  // Parts are matched anywhere in the name: "discharge_date" and "service_end" give EndDate.
  if (contains_any(name, {"end", "discharge", "termination", "expir", "stop", "resolved", "closed",
                          "completed", "until"}) ||
      (is_dated(kind) && ends_a_span(table, name))) {
    return Field::EndDate;
  }
  return Field::EventDate;
}

// The field a column of this name holds, before its type is taken into account.
Field named_field(const Table& table, std::string_view n, TypeClass kind) {
  // Classification is compared with exact case, as in "Patient".
  const std::string_view c = table.classification;
  const bool text = kind == TypeClass::Text;
  // Tests run in order and the first match wins: "birth_date" and "death_date" stop before the
  // dated test, and "fax_number" becomes Phone before the Code test.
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
  if (is_one_of(n, {"birth_date", "birthdate", "dob", "date_of_birth", "birth_dt", "birth_datetime",
                    "birth_timestamp", "datetime_of_birth"})) {
    return Field::BirthDate;
  }
  if (is_one_of(n, {"year_of_birth", "birth_year", "yob"})) return Field::BirthYear;
  if (is_one_of(n, {"month_of_birth", "birth_month"})) return Field::BirthMonth;
  if (is_one_of(n, {"day_of_birth", "birth_day_of_month"})) return Field::BirthDayOfMonth;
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
  // Age only for numeric types; a text "age" falls through.
  if (n == "age" && is_numeric(kind)) return Field::Age;
  if (contains_any(n, {"deceased", "death"}) || is_one_of(n, {"dod", "date_of_death"})) {
    return Field::Death;
  }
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
  // Only a boolean column is a primary flag.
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
  // Units are text here; a numeric "units" reaches Quantity below.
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
  // Money needs a numeric type, so a text "total" goes on down the list.
  if (is_numeric(kind) &&
      contains_any(n, {"amount", "charge", "cost", "price", "paid", "fee", "balance", "total"})) {
    return Field::Money;
  }
  if (is_numeric(kind) &&
      is_one_of(n, {"units", "quantity", "qty", "count", "refills", "days_supply"})) {
    return Field::Quantity;
  }
  // Dates come after every named field, so a named match always wins over a date suffix.
  const Field dated = dated_field(table, n, kind);
  if (dated != Field::Text) return dated;
  // Text identifiers such as "claim_number" give Code; numeric ones stay plain.
  if (text && ends_with_any(n, {"_number", "_id", "_code", "_reference", "_ref", "_no", "_num"})) {
    return Field::Code;
  }
  return Field::Text;
}

// Whether the column's type can store a field; a false answer sends column_rule to plain_field.
bool fits(Field field, TypeClass kind) {
  switch (kind) {
    case TypeClass::Integer:
    case TypeClass::Decimal:
      return is_one_of_field(
          field, {Field::Age, Field::BirthYear, Field::BirthMonth, Field::BirthDayOfMonth,
                  Field::LabValue, Field::Money, Field::Quantity, Field::Number});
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
    case TypeClass::Json:
    case TypeClass::Interval:
    case TypeClass::Network:
    case TypeClass::Array:
      return false;
    case TypeClass::Text:
      // Text can hold any field but Death, so a text "deceased" column falls back to plain text.
      return field != Field::Death;
  }
  // Reached only for a kind outside the cases listed.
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
    case TypeClass::Json:
    case TypeClass::Interval:
    case TypeClass::Network:
    case TypeClass::Array:
    case TypeClass::Text:
      return Field::Text;
  }
  return Field::Text;
}

// The largest value of an integer type of this name; 0 for none below 2^63.
std::int64_t integer_limit(std::string_view base) {
  // Names here are already lowercase. Unlisted names such as "integer", "int4" or "serial" take
  // the 32-bit limit.
  if (is_one_of(base, {"smallint", "int2", "smallserial", "serial2"})) return 32767;
  if (base == "tinyint") return 127;
  if (base == "mediumint") return 8388607;
  if (is_one_of(base, {"bigint", "int8", "serial8", "bigserial"})) return 0;
  return 2147483647;
}

// Digits are most significant first, then left-padded with '0' up to width: 37 with width 3 is
// "11" padded to "011".
std::string base36(std::size_t n, std::size_t width) {
  constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n > 0);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

// Keys of texts of up to this many characters keep the prefix and six or more decimal digits.
constexpr std::size_t kDecimalKeyLength = 12;

// "abnormal_flag" -> "Abnormal Flag"; only ASCII letters and digits are kept.
std::string title_of(std::string_view name) {
  std::string title;
  bool start = true;
  for (const char c : name) {
    // Any other character ends a word and is dropped, and letters after a word's first keep their
    // case: "ABC_def" gives "ABC Def". A name of only separators gives "Value".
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
  // The base is the leading run of letters, digits and '_': "varchar(20)" gives base "varchar" and
  // args "20)"; "character varying(20)" gives base "character".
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
  // Arrays are tested first, so "integer[]" is Array, not Integer.
  if (lowered.find("[]") != std::string::npos || base == "array") {
    type.kind = TypeClass::Array;
  } else if (is_one_of(base, {"int", "integer", "bigint", "smallint", "tinyint", "mediumint",
                              "int2", "int4", "int8", "serial", "serial2", "serial4", "serial8",
                              "bigserial", "smallserial"})) {
    type.kind = TypeClass::Integer;
    type.integer_max = integer_limit(base);
  } else if (is_one_of(base, {"numeric", "decimal", "dec", "number"})) {
    type.kind = TypeClass::Decimal;
    // "numeric(10,2)" gives precision 10, scale 2 and 8 integer digits. "numeric(5)" or
    // "numeric(5,0)" has scale 0 and becomes an Integer with max 99999. A precision above 18
    // leaves integer_max at its default.
    if (!args.empty()) {
      const std::size_t precision = leading_number(args);
      // With no comma, find_first_of starts at npos and yields npos, which the next line turns
      // into scale 0.
      const std::size_t digits = args.find_first_of("0123456789", args.find(','));
      const std::size_t scale = args.find(',') == args.npos || digits == args.npos
                                    ? 0
                                    : leading_number(args.substr(digits));
      // A scale above 6 is stored as 6, while integer_digits still uses the declared scale.
      type.scale = static_cast<int>(std::min<std::size_t>(scale, 6));
      if (precision > scale) type.integer_digits = static_cast<int>(precision - scale);
      if (type.scale == 0) {
        type.kind = TypeClass::Integer;
        std::int64_t limit = 1;
        for (std::size_t i = 0; i < precision && i < 18; ++i) limit *= 10;
        if (precision > 0 && precision <= 18) type.integer_max = limit - 1;
      }
    }
  } else if (is_one_of(base,
                       {"real", "float", "float4", "float8", "double", "money", "smallmoney"})) {
    // Floating and money types are Decimal with no scale or digit count set.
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
  } else if (is_one_of(base, {"json", "jsonb"})) {
    type.kind = TypeClass::Json;
  } else if (base == "interval") {
    type.kind = TypeClass::Interval;
  } else if (is_one_of(base, {"inet", "cidr"})) {
    type.kind = TypeClass::Network;
  } else {
    // Every other type is text with its first argument as the length: "varchar(20)" is 20, and
    // "text" or "varchar(max)" is 0, meaning no limit.
    type.length = args.empty() ? 0 : leading_number(args);
  }
  return type;
}

ColumnRule column_rule(const Table& table, const Column& column, bool has_parent, bool single_key) {
  ColumnRule rule;
  rule.type = column_type(column.data_type);
  // A primary key column is never nullable, whatever its declaration says.
  rule.nullable = column.nullable && !column.primary_key;
  rule.title = title_of(column.name);
  // A parent takes precedence over a primary key, so a key column that is also a foreign key gets
  // Foreign. A single-column key gets Key, and a column of a composite key gets Ordinal.
  if (has_parent) {
    rule.field = Field::Foreign;
  } else if (column.primary_key) {
    rule.field = single_key ? Field::Key : Field::Ordinal;
  } else {
    const Field named = named_field(table, folded(column.name), rule.type.kind);
    rule.field = fits(named, rule.type.kind) ? named : plain_field(rule.type.kind);
  }
  const std::string name = folded(column.name);
  // Collects, in order, every rule part of every table check whose column matches this one after
  // folding.
  for (const auto& check : table.checks) {
    for (const auto& part : check.rules) {
      if (folded(part.column) == name) rule.checks.push_back(part);
    }
  }
  return rule;
}

// How many distinct keys the type can hold, capped at `enough`. For example, smallint gives at
// most 32767, while bigint (limit 0) and long or unlimited text give `enough`.
std::size_t key_capacity(const ColumnType& type, std::size_t enough) {
  switch (type.kind) {
    case TypeClass::Integer:
      return type.integer_max > 0 ? std::min(enough, static_cast<std::size_t>(type.integer_max))
                                  : enough;
    case TypeClass::Boolean:
      return std::min<std::size_t>(enough, 2);
    case TypeClass::Time:
      return std::min<std::size_t>(enough, 86400);
    case TypeClass::Text: {
      if (type.length == 0 || type.length >= kDecimalKeyLength) return enough;
      // One character: a digit or a capital; more: the prefix and base-36 digits from 1.
      std::size_t capacity = type.length == 1 ? 36 : 1;
      // The loop stops once capacity passes `enough`, so wide columns do not overflow. Length 3
      // gives 36 × 36 = 1296, less one because key_text counts from 1, so 1295.
      for (std::size_t i = 1; i < type.length && capacity <= enough; ++i) capacity *= 36;
      return std::min(enough, type.length == 1 ? capacity : capacity - 1);
    }
    default:
      return enough;
  }
}

std::string key_text(char prefix, std::size_t n, std::size_t length) {
  // n = 41 with prefix 'P' gives "P000042": n + 1 padded to at least six digits.
  if (length == 0 || length >= kDecimalKeyLength) {
    const std::string digits = std::to_string(n + 1);
    return prefix + std::string(digits.size() < 6 ? 6 - digits.size() : 0, '0') + digits;
  }
  // A single character has no prefix and repeats after 36 keys, matching key_capacity's limit of
  // 36.
  if (length == 1) return base36(n % 36, 1);
  // With length 4 and n = 0 this is "P001": the base-36 part is padded to length - 1, so the whole
  // key has the column's length while n stays below key_capacity.
  return prefix + base36(n + 1, length - 1);
}

}  // namespace corvane_standins::bridge
