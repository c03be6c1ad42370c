// The value a column holds in one generated row.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ddl/ddl_cursor.hpp"
#include "population/population_columns.hpp"

namespace corvane_standins::bridge {
namespace {

// Seconds in a day. They split seconds since 1970 into a day number and a second of that day, and
// they space key dates one day apart.
constexpr std::int64_t kDaySecondsOf = 86400;

Value number(std::string text) { return {Value::Kind::Number, std::move(text)}; }
Value boolean(bool value) { return {Value::Kind::Boolean, value ? "true" : "false"}; }

// Zero-pads on the left to at least `width` digits and never cuts: padded(42, 6) is "000042",
// while padded(1234567, 3) stays "1234567".
std::string padded(std::uint64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%0*llu", width, static_cast<unsigned long long>(value));
  return buffer;
}

// Picks wrap around, so any pick suits a non-empty list: pick 7 of five entries is entry 2. Every
// column of a row that uses row.pick gets the same entry.
template <class List>
const auto& one_of(const List& list, std::size_t pick) {
  return list[pick % list.size()];
}

Value text(std::string_view value) { return {Value::Kind::Text, std::string(value)}; }
Value word(Words list, std::size_t pick) { return text(one_of(words(list), pick)); }

// A decimal of the column's scale; `units` whole units and `fraction` in 1/10^scale.
std::string decimal_text(std::int64_t units, std::uint64_t fraction, int scale) {
  // The fraction is reduced modulo 10^scale and zero-padded, so a raw random draw fits: units 12,
  // fraction 1234567 and scale 2 give "12.67", and fraction 5 gives "12.05". A scale of 0 or less
  // gives the whole units alone.
  if (scale <= 0) return std::to_string(units);
  std::uint64_t limit = 1;
  for (int i = 0; i < scale; ++i) limit *= 10;
  return std::to_string(units) + "." + padded(fraction % limit, scale);
}

// Whole units that the column can hold.
std::int64_t capped(std::int64_t units, const ColumnType& type) {
  // Only a decimal with 1 to 12 integer digits is capped, to 10^digits - 1, so three integer
  // digits turn 2500 into 999. Other kinds, and decimals without a digit count, pass unchanged.
  // The 12-digit limit keeps the power of ten within int64.
  if (type.kind != TypeClass::Decimal || type.integer_digits <= 0 || type.integer_digits > 12) {
    return units;
  }
  std::int64_t limit = 1;
  for (int i = 0; i < type.integer_digits; ++i) limit *= 10;
  return std::min(units, limit - 1);
}

// Integer columns get whole units. Decimal columns get the column's scale of fraction digits, and
// any other kind gets two, with the fraction taken from the next random draw.
Value amount(std::int64_t low, std::int64_t high, const ColumnType& type, Rng& rng) {
  const std::int64_t units = capped(rng.range(low, high), type);
  if (type.kind == TypeClass::Integer) return number(std::to_string(units));
  return number(decimal_text(units, rng.next(), type.kind == TypeClass::Decimal ? type.scale : 2));
}

// `text` cut to the column's length, never inside a UTF-8 sequence.
std::string cut(std::string text, const ColumnType& type) {
  // The length counts bytes. When the cut lands on a continuation byte (10xxxxxx), it steps back
  // to that sequence's first byte: "José" is five bytes, so length 4 meets the second byte of "é"
  // and keeps "Jos".
  if (type.kind != TypeClass::Text || type.length == 0 || text.size() <= type.length) return text;
  std::size_t end = type.length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  text.resize(end);
  return text;
}

Value dated(std::int32_t day, std::int32_t second, const ColumnRule& rule) {
  // Only a timestamp column gets the time of day. Every other kind, text included, gets the date
  // alone.
  const bool with_time = rule.type.kind == TypeClass::Timestamp;
  return {Value::Kind::Text, with_time ? iso_timestamp(day, second) : iso_date(day)};
}

// `moment` in seconds since 1970, before it too.
Value dated_at(std::int64_t moment, const ColumnRule& rule) {
  // Floor division, so a negative moment falls on the earlier day with a non-negative second: -1
  // gives day -1, second 86399, and 90000 gives day 1, second 3600.
  const std::int64_t day =
      moment >= 0 ? moment / kDaySecondsOf : -((-moment - 1) / kDaySecondsOf) - 1;
  return dated(static_cast<std::int32_t>(day),
               static_cast<std::int32_t>(moment - day * kDaySecondsOf), rule);
}

// A condition the row's patient can have, for a visit's reason when the schema keeps none of
// their diagnoses.
const Condition& visit_reason(const RowContext& row) {
  // Counts the general conditions that fit the patient's age and whose sex is any (negative) or
  // the patient's, then returns the (pick mod count)th of them. With four fitting and pick 10,
  // that is the third. With none fitting, it takes any condition by pick. row.patient must be set.
  const auto all = conditions();
  std::size_t fitting = 0;
  const auto fits = [&row](const Condition& condition) {
    const Patient& patient = *row.patient;
    return condition.kind == ConditionKind::General && patient.age >= condition.min_age &&
           patient.age <= condition.max_age && (condition.sex < 0 || condition.sex == patient.sex);
  };
  for (const auto& condition : all) fitting += fits(condition) ? 1 : 0;
  if (fitting == 0) return one_of(all, row.pick);
  std::size_t wanted = row.pick % fitting;
  for (const auto& condition : all) {
    if (fits(condition) && wanted-- == 0) return condition;
  }
  return all[0];
}

const DiagnosisDraw* row_diagnosis(const RowContext& row) {
  // Null when there is no patient or the patient has no diagnoses. The row's own diagnosis index
  // wins; otherwise the pick chooses one modulo the count.
  if (row.patient == nullptr || row.patient->diagnosis_count == 0) return nullptr;
  const auto diagnoses = row.patient->diagnoses();
  const std::size_t index =
      row.diagnosis >= 0 ? static_cast<std::size_t>(row.diagnosis) : row.pick % diagnoses.size();
  return &diagnoses[index];
}

// The lab test and value of the row: the patient's result, else one drawn for it.
LabDraw row_lab(const RowContext& row) {
  if (row.patient != nullptr && row.lab >= 0)
    return row.patient->labs()[static_cast<std::size_t>(row.lab)];
  // Without a patient result, the test is the pick modulo the test count. The value in tenths is
  // low + (pick / 7) mod (high - low + 1): low 35, high 50 and pick 100 give 35 + 14 = 49. The
  // code, name, unit, range and value of a row all come from here, so they name the same test.
  const std::size_t test = row.pick % lab_tests().size();
  const LabTest& lab = lab_tests()[test];
  const auto spread = static_cast<std::size_t>(lab.high - lab.low + 1);
  return {static_cast<std::uint16_t>(test),
          lab.low + static_cast<std::int32_t>(row.pick / 7 % spread), row.day, row.second};
}

std::string person_first(const RowContext& row) {
  // A patient table takes the patient's own name, so row.patient must be set there. Other tables
  // use the row's drawn sex and name index, wrapped to the list.
  if (row.patient_table) return std::string(patient_first_name(*row.patient));
  const auto names = first_names(row.person_sex);
  return std::string(names[static_cast<std::size_t>(row.person_first) % names.size()]);
}

std::string person_last(const RowContext& row) {
  if (row.patient_table) return std::string(patient_last_name(*row.patient));
  const auto names = last_names();
  return std::string(names[static_cast<std::size_t>(row.person_last) % names.size()]);
}

// Texts about where and who the row's patient is; drawn once per row when it has none, so that
// its city, state and zip code agree.
std::string place_text(Field field, const RowContext& row) {
  Patient drawn;
  const Patient* patient = row.patient;
  if (patient == nullptr) {
    Rng rng(row.pick);
    drawn.index = row.row;
    drawn.sex = row.person_sex;
    drawn.first_name = row.person_first;
    drawn.last_name = row.person_last;
    drawn.state = static_cast<int>(rng.below(us_states().size()));
    drawn.city = static_cast<int>(rng.below(2));
    drawn.street = static_cast<int>(rng.below(street_names().size()));
    drawn.house_number = static_cast<int>(rng.range(1, 9999));
    drawn.zip_suffix = static_cast<int>(rng.below(100));
    drawn.phone = static_cast<int>(rng.range(2000000, 9999999));
    patient = &drawn;
  }
  switch (field) {
    case Field::Address:
      return patient_street(*patient);
    case Field::City:
      return std::string(patient_city(*patient));
    case Field::State:
      return std::string(patient_state_code(*patient));
    case Field::Zip:
      return patient_zip(*patient);
    case Field::Phone:
      return patient_phone(*patient);
    default:
      break;
  }
  // A patient table uses the patient's own email. Elsewhere the address is the folded first and
  // last names joined by a dot, followed by the 1-based row number and "@example.org".
  if (row.patient_table) return patient_email(*patient);
  return folded(person_first(row)) + "." + folded(person_last(row)) + std::to_string(row.row + 1) +
         "@example.org";
}

char table_initial(const RowContext& row) {
  // A table in a named schema goes by its own name.
  const std::string_view name = row.table_name.substr(row.table_name.rfind('.') + 1);
  if (!name.empty() && std::isalpha(static_cast<unsigned char>(name[0]))) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  }
  return 'R';
}

// "ABC-000042" from the column's title; in a shorter column a key text of its length, so that
// rows keep distinct codes.
std::string code_text(const ColumnRule& rule, const RowContext& row) {
  // The prefix is up to the first three letters of the title in upper case, or "ID" when the title
  // has none: title "order no" and row 41 give "ORD-000042". A column too short for that code gets
  // key_text from the prefix's first letter.
  std::string prefix;
  for (const char c : rule.title) {
    if (prefix.size() == 3) break;
    if (std::isalpha(static_cast<unsigned char>(c))) {
      prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (prefix.empty()) prefix = "ID";
  std::string code = prefix + "-" + padded(row.row + 1, 6);
  if (rule.type.length == 0 || code.size() <= rule.type.length) return code;
  return key_text(prefix[0], row.row, rule.type.length);
}

// The `n`th of distinct values of the column's type, for keys. Dates and times count on from
// `base` (seconds since 1970).
Value nth_value(const ColumnRule& rule, const RowContext& row, std::size_t n, std::int64_t base,
                Rng& rng) {
  // Numbers are 1-based, so n 0 gives "1". A UUID comes from the Rng, not from n. A boolean
  // alternates false and true, so it has only two distinct values. A date steps n days from base
  // and a timestamp n seconds. A time is n modulo a day, so 3725 gives "01:02:05". Any other kind
  // gets key_text from the table's initial.
  const ColumnType& type = rule.type;
  switch (type.kind) {
    case TypeClass::Integer:
    case TypeClass::Decimal:
      return number(std::to_string(n + 1));
    case TypeClass::Uuid:
      return {Value::Kind::Text, uuid_text(rng)};
    case TypeClass::Boolean:
      return boolean(n % 2 == 1);
    case TypeClass::Date:
    case TypeClass::Timestamp: {
      const std::int64_t moment = type.kind == TypeClass::Date
                                      ? base + static_cast<std::int64_t>(n) * kDaySecondsOf
                                      : base + static_cast<std::int64_t>(n);
      return dated_at(moment, rule);
    }
    case TypeClass::Time: {
      char buffer[16];
      const std::size_t second = n % 86400;
      std::snprintf(buffer, sizeof(buffer), "%02zu:%02zu:%02zu", second / 3600, second / 60 % 60,
                    second % 60);
      return {Value::Kind::Text, buffer};
    }
    default:
      return {Value::Kind::Text, key_text(table_initial(row), n, type.length)};
  }
}

// A value of a type that holds no plain text.
Value typed_text(const ColumnRule& rule, const RowContext& row) {
  switch (rule.type.kind) {
    case TypeClass::Json:
      return {Value::Kind::Text, "{\"row\": " + std::to_string(row.row + 1) + "}"};
    case TypeClass::Interval:
      return {Value::Kind::Text, std::to_string(row.pick % 30 + 1) + " days"};
    case TypeClass::Network:
      return {Value::Kind::Text, "10." + std::to_string(row.row / 65536 % 256) + "." +
                                     std::to_string(row.row / 256 % 256) + "." +
                                     std::to_string(row.row % 256)};
    case TypeClass::Array:
      return {Value::Kind::Text, "{}"};
    default:
      return {Value::Kind::Text, rule.title + " " + std::to_string(row.row + 1)};
  }
}

Value text_value(const ColumnRule& rule, const RowContext& row, Rng& rng) {
  const Patient* patient = row.patient;
  const DiagnosisDraw* diagnosis = row_diagnosis(row);
  // The drug comes from row.pick, so the drug code, name, dose and route columns of one row
  // describe the same drug.
  const Drug& drug = drugs()[row.pick % drugs().size()];
  switch (rule.field) {
    case Field::Mrn:
      return {Value::Kind::Text, patient != nullptr ? patient_mrn(*patient)
                                                    : "MRN" + padded(rng.range(1, 9999999), 7)};
    case Field::FirstName:
      return {Value::Kind::Text, person_first(row)};
    case Field::LastName:
      return {Value::Kind::Text, person_last(row)};
    case Field::FullName:
      return {Value::Kind::Text, person_first(row) + " " + person_last(row)};
    case Field::Sex: {
      const int sex = patient != nullptr ? patient->sex : row.person_sex;
      return text(kSexes[static_cast<std::size_t>(sex)]);
    }
    case Field::Race: {
      const std::size_t race =
          patient != nullptr ? static_cast<std::size_t>(patient->race) : row.pick % kRaces.size();
      return text(kRaces[race]);
    }
    case Field::Ethnicity: {
      // Taken from the same race index as the race column, so a row's ethnicity agrees with its
      // race.
      const int race =
          patient != nullptr ? patient->race : static_cast<int>(row.pick % kRaces.size());
      return text(ethnicity_of(race));
    }
    case Field::Address:
    case Field::City:
    case Field::State:
    case Field::Zip:
    case Field::Phone:
    case Field::Email:
      return {Value::Kind::Text, place_text(rule.field, row)};
    // The code and the label follow the same order. First comes the row's diagnosis. Then, for a
    // visit row of a patient, a condition that fits that patient. Then NULL for a patient row in a
    // nullable column. Last, any condition by pick.
    case Field::DiagnosisCode:
      if (diagnosis != nullptr) {
        return text(conditions()[diagnosis->condition].code);
      }
      if (row.patient != nullptr && row.visit_type >= 0) return text(visit_reason(row).code);
      if (row.patient != nullptr && rule.nullable) return {};
      return text(one_of(conditions(), row.pick).code);
    case Field::DiagnosisLabel:
      if (diagnosis != nullptr) {
        return text(conditions()[diagnosis->condition].label);
      }
      if (row.patient != nullptr && row.visit_type >= 0) return text(visit_reason(row).label);
      if (row.patient != nullptr && rule.nullable) return {};
      return text(one_of(conditions(), row.pick).label);
    case Field::LabCode:
      return text(lab_tests()[row_lab(row).test].loinc);
    case Field::LabName:
      return text(lab_tests()[row_lab(row).test].name);
    case Field::LabUnit:
      return text(lab_tests()[row_lab(row).test].unit);
    case Field::LabRange: {
      const LabTest& lab = lab_tests()[row_lab(row).test];
      return {Value::Kind::Text, tenths_text(lab.low) + "-" + tenths_text(lab.high)};
    }
    case Field::EncounterType:
      return word(Words::EncounterType,
                  row.visit_type >= 0 ? static_cast<std::size_t>(row.visit_type) : row.pick);
    case Field::Facility:
      return word(Words::Facility, row.pick);
    case Field::Department:
      return word(Words::Department, row.pick);
    case Field::Specialty:
      return word(Words::Specialty, row.pick);
    case Field::Npi:
      // Ten digits that start with 1. Row 0 draws 1000 to 1999, which gives "1000001000" to
      // "1000001999", so each row has its own block of a thousand.
      return {Value::Kind::Text, "1" + padded((row.row + 1) * 1000 + rng.below(1000), 9)};
    case Field::DrugCode:
      return text(drug.rxnorm);
    case Field::DrugName:
      return text(drug.name);
    case Field::Dose:
      return text(drug.dose);
    case Field::Route:
      return text(drug.route);
    case Field::Cpt:
      return word(Words::Cpt, rng.next());
    case Field::Payer:
      return word(Words::Payer, row.pick);
    case Field::PlanName:
      return word(Words::PlanName, row.pick);
    case Field::PlanType:
      return word(Words::PlanType, row.pick);
    case Field::Status:
      // Billing tables draw claim statuses and others general statuses, with a fresh draw for each
      // column.
      return word(row.billing ? Words::ClaimStatus : Words::Status, rng.next());
    case Field::Code:
      return {Value::Kind::Text, code_text(rule, row)};
    case Field::Uuid:
      return {Value::Kind::Text, uuid_text(rng)};
    case Field::Time: {
      // Taken from the row's second of the day, with seconds dropped: 45296 gives "12:34:00".
      char buffer[16];
      std::snprintf(buffer, sizeof(buffer), "%02d:%02d:00", row.second / 3600,
                    row.second / 60 % 60);
      return {Value::Kind::Text, buffer};
    }
    default:
      return typed_text(rule, row);
  }
}

// Fields that carry no part of the clinical record: a nullable column of them is sometimes
// left NULL.
bool optional_field(Field field) {
  switch (field) {
    case Field::Text:
    case Field::Phone:
    case Field::Email:
    case Field::Facility:
    case Field::Department:
    case Field::Specialty:
    case Field::Dose:
    case Field::Route:
    case Field::Number:
    case Field::Bool:
    case Field::Quantity:
    case Field::Time:
      return true;
    default:
      return false;
  }
}

// For a nullable optional field, one draw in ten becomes NULL.
constexpr unsigned kNullPercent = 10;

// Text that does not parse counts as 0, so range checks compare such a value as zero.
double number_of(const std::string& text) {
  try {
    return std::stod(text);
  } catch (...) {
    return 0.0;
  }
}

// Integers within the type's range, texts within the column's length.
Value within_type(Value value, const ColumnRule& rule) {
  const ColumnType& type = rule.type;
  // Only integer columns with a known positive maximum are clamped: with a maximum of 32767,
  // "40000" becomes "32767". Any text value goes through cut, which acts only on text columns that
  // have a length.
  if (value.kind == Value::Kind::Number && type.kind == TypeClass::Integer &&
      type.integer_max > 0 && number_of(value.text) > static_cast<double>(type.integer_max)) {
    value.text = std::to_string(type.integer_max);
  }
  if (value.kind == Value::Kind::Text) value.text = cut(std::move(value.text), type);
  return value;
}

bool numeric(const ColumnType& type) {
  return type.kind == TypeClass::Integer || type.kind == TypeClass::Decimal;
}

// An allowed value like the one drawn: the one of the same first letter ("M" for "Male"),
// else one by the row's choice.
Value allowed_value(const CheckRule& check, const Value& drawn, const ColumnRule& rule,
                    const RowContext& row) {
  // The answer is a Number for integer and decimal columns, so the range rules in within_checks
  // then apply to it.
  const Value::Kind kind = numeric(rule.type) ? Value::Kind::Number : Value::Kind::Text;
  for (const auto& allowed : check.allowed) {
    if (allowed == drawn.text) return {kind, allowed};
  }
  // The first-letter match ignores case. With allowed {"M", "F"}, a drawn "Male" gives "M", while
  // "Unknown" matches none and takes entry pick mod 2.
  if (!drawn.text.empty()) {
    for (const auto& allowed : check.allowed) {
      if (!allowed.empty() && std::tolower(static_cast<unsigned char>(allowed[0])) ==
                                  std::tolower(static_cast<unsigned char>(drawn.text[0]))) {
        return {kind, allowed};
      }
    }
  }
  return {kind, one_of(check.allowed, row.pick)};
}

// The bounds of all of a column's rules of one kind (numbers, or text lengths) together.
struct Bounds {
  std::optional<double> low;
  std::optional<double> high;
};

// Exclusive bounds move inward by one step. Several rules of one kind intersect to the largest low
// and the smallest high: an integer column with > 0 and <= 120 gets 1 to 120, and a decimal with >
// 0 gets a low of 0.01. Rules of the other kind, length or value, are skipped.
Bounds bounds_of(const std::vector<CheckRule>& checks, bool of_length, double step) {
  Bounds bounds;
  for (const CheckRule& check : checks) {
    if (check.kind != CheckRule::Kind::Range || check.of_length != of_length) continue;
    if (check.low) {
      const double low = *check.low + (check.low_inclusive ? 0 : step);
      bounds.low = std::max(bounds.low.value_or(low), low);
    }
    if (check.high) {
      const double high = *check.high - (check.high_inclusive ? 0 : step);
      bounds.high = std::min(bounds.high.value_or(high), high);
    }
  }
  return bounds;
}

// A number within the bounds: the drawn one when it is, else one drawn between them (or
// within 100 of the one bound).
Value within_range(const Bounds& bounds, Value value, const ColumnRule& rule, Rng& rng) {
  const bool integer = rule.type.kind == TypeClass::Integer;
  const double step = integer ? 1.0 : 0.01;
  const double drawn = number_of(value.text);
  // With no bounds at all, every drawn value lies within ±1e18 and is kept. Integer bounds are
  // rounded inward next, and contradictory bounds also keep the value.
  double low = bounds.low.value_or(-1e18);
  double high = bounds.high.value_or(1e18);
  if (integer) {
    low = std::ceil(low);
    high = std::floor(high);
  }
  if (high < low || (drawn >= low && drawn <= high)) return value;
  // With only >= 500 on an integer and a drawn 42, low is 500 and high is 600, so the result is
  // 500 + rng.range(0, 100). With only <= 10, low becomes max(0, -90) = 0.
  if (!bounds.low) low = high >= 0 ? std::max(0.0, high - 100) : high - 100;
  if (!bounds.high) high = low + 100;
  const auto span = static_cast<std::int64_t>((high - low) / step);
  const double chosen = low + static_cast<double>(rng.range(0, span)) * step;
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), integer ? "%.0f" : "%.2f", chosen);
  return {Value::Kind::Number, buffer};
}

// A text of a length within the bounds.
Value within_length(const Bounds& bounds, Value value) {
  // Cuts to the high length in bytes, then pads with '0' up to the low length: a length of 5 to 8
  // turns "AB" into "AB000".
  if (bounds.high && *bounds.high >= 0 && static_cast<double>(value.text.size()) > *bounds.high) {
    value.text.resize(static_cast<std::size_t>(*bounds.high));
  }
  while (bounds.low && static_cast<double>(value.text.size()) < *bounds.low) value.text += '0';
  return value;
}

Value within_checks(Value value, const ColumnRule& rule, const RowContext& row, Rng& rng) {
  // A NULL passes untouched. Each one-of rule replaces the value in turn, so with several the last
  // one decides. After that, numbers meet value ranges and texts meet length ranges, so a value
  // from the allowed list can still be moved by a range.
  if (value.kind == Value::Kind::Null || rule.checks.empty()) return value;
  for (const CheckRule& check : rule.checks) {
    if (check.kind == CheckRule::Kind::OneOf && !check.allowed.empty()) {
      value = allowed_value(check, value, rule, row);
    }
  }
  const double step = rule.type.kind == TypeClass::Integer ? 1.0 : 0.01;
  if (value.kind == Value::Kind::Number) {
    value = within_range(bounds_of(rule.checks, false, step), std::move(value), rule, rng);
  }
  if (value.kind == Value::Kind::Text) {
    value = within_length(bounds_of(rule.checks, true, 1.0), std::move(value));
  }
  return value;
}

// Without a patient, the birth day is drawn from 70 to 25 years (of 365 days) before
// kReferenceDay.
std::int32_t birth_day_of(const RowContext& row, Rng& rng) {
  return row.patient != nullptr ? row.patient->birth_day
                                : static_cast<std::int32_t>(rng.range(kReferenceDay - 70 * 365,
                                                                      kReferenceDay - 25 * 365));
}

Value drawn_value(const ColumnRule& rule, const RowContext& row, Rng& rng) {
  const ColumnType& type = rule.type;
  const bool integer = type.kind == TypeClass::Integer;
  switch (rule.field) {
    case Field::Foreign:
      // A foreign column yields the empty Value here, the same one the NULL branches return.
      return {};
    case Field::Key:
      // Keys are distinct per row index. Key dates and times count on from three years before
      // kReferenceDay.
      return nth_value(rule, row, row.row, std::int64_t{kReferenceDay - 3 * 365} * kDaySecondsOf,
                       rng);
    case Field::Ordinal: {
      const std::int64_t start = std::int64_t{row.day} * kDaySecondsOf + row.second;
      // With a zero base, a date or timestamp ordinal takes the row's own moment. Otherwise it
      // takes the ordinal wrapped by key_capacity(type, ordinal + 1) and counted from
      // ordinal_base.
      if (row.ordinal_base == 0 &&
          (type.kind == TypeClass::Date || type.kind == TypeClass::Timestamp)) {
        return nth_value(rule, row, 0, start, rng);
      }
      const std::size_t capacity = key_capacity(type, row.ordinal + 1);
      return nth_value(rule, row, row.ordinal % capacity, row.ordinal_base, rng);
    }
    case Field::BirthDate:
      return dated(birth_day_of(row, rng), 0, rule);
    case Field::BirthYear:
    case Field::BirthMonth:
    case Field::BirthDayOfMonth: {
      const CivilDate born = civil_from_days(birth_day_of(row, rng));
      const long part = rule.field == Field::BirthYear    ? born.year
                        : rule.field == Field::BirthMonth ? static_cast<long>(born.month)
                                                          : static_cast<long>(born.day);
      return number(std::to_string(part));
    }
    case Field::Death:
      // A boolean column says only whether row.death is set. A set death is a moment in seconds.
      if (type.kind == TypeClass::Boolean) return boolean(row.death != 0);
      if (row.death != 0) return dated_at(row.death, rule);
      if (rule.nullable) return {};
      // At the end of the row's span: for a patient, after every visit.
      return dated(row.end_day, row.end_second, rule);

    case Field::EventDate:
      return dated(row.day, row.second, rule);
    case Field::EndDate:
      return dated(row.end_day, row.end_second, rule);
    case Field::Age:
      return number(std::to_string(row.patient != nullptr ? row.patient->age : rng.range(18, 90)));
    case Field::PrimaryFlag:
      // True when row.diagnosis is 0 or negative, that is the first diagnosis or a row without a
      // diagnosis index.
      return boolean(row.diagnosis <= 0);
    case Field::Bool:
      return boolean(rng.percent(50));
    case Field::LabValue: {
      const std::int32_t tenths = row_lab(row).tenths;
      // Integers round tenths half up: 47 tenths give 5 and 44 give 4. A decimal keeps one
      // fraction digit, and other kinds get the text cut to the column's length.
      if (integer) return number(std::to_string((tenths + 5) / 10));
      if (type.kind == TypeClass::Decimal) return number(tenths_text(tenths));
      return {Value::Kind::Text, cut(tenths_text(tenths), type)};
    }
    case Field::Money:
      return amount(20, 2500, type, rng);
    case Field::Quantity:
      return number(std::to_string(rng.range(1, 3)));
    case Field::Number:
      if (integer) return number(std::to_string(rng.range(1, 100)));
      return amount(0, 999, type, rng);
    default:
      break;
  }
  return text_value(rule, row, rng);
}

}  // namespace

Value column_value(const ColumnRule& rule, const RowContext& row, Rng& rng) {
  // The NULL chance is drawn only for nullable optional fields, so only they use up an Rng draw
  // here. The drawn value is then fitted to the type's limits, and the check rules come last.
  if (rule.nullable && optional_field(rule.field) && rng.percent(kNullPercent)) return {};
  return within_checks(within_type(drawn_value(rule, row, rng), rule), rule, row, rng);
}

}  // namespace corvane_standins::bridge
