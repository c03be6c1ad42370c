// The value a column holds in one generated row.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "ddl/ddl_cursor.hpp"
#include "population/population_columns.hpp"

namespace corvane_standins::bridge {
namespace {

Value number(std::string text) { return {Value::Kind::Number, std::move(text)}; }
Value boolean(bool value) { return {Value::Kind::Boolean, value ? "true" : "false"}; }

std::string padded(std::uint64_t value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%0*llu", width, static_cast<unsigned long long>(value));
  return buffer;
}

template <class List>
const auto& one_of(const List& list, std::size_t pick) {
  return list[pick % list.size()];
}

Value text(std::string_view value) { return {Value::Kind::Text, std::string(value)}; }
Value word(Words list, std::size_t pick) { return text(one_of(words(list), pick)); }

// A decimal of the column's scale; `units` whole units and `fraction` in 1/10^scale.
std::string decimal_text(std::int64_t units, std::uint64_t fraction, int scale) {
  if (scale <= 0) return std::to_string(units);
  std::uint64_t limit = 1;
  for (int i = 0; i < scale; ++i) limit *= 10;
  return std::to_string(units) + "." + padded(fraction % limit, scale);
}

// Whole units that the column can hold.
std::int64_t capped(std::int64_t units, const ColumnType& type) {
  if (type.kind != TypeClass::Decimal || type.integer_digits <= 0 || type.integer_digits > 12) {
    return units;
  }
  std::int64_t limit = 1;
  for (int i = 0; i < type.integer_digits; ++i) limit *= 10;
  return std::min(units, limit - 1);
}

Value amount(std::int64_t low, std::int64_t high, const ColumnType& type, Rng& rng) {
  const std::int64_t units = capped(rng.range(low, high), type);
  if (type.kind == TypeClass::Integer) return number(std::to_string(units));
  return number(decimal_text(units, rng.next(), type.kind == TypeClass::Decimal ? type.scale : 2));
}

// `text` cut to the column's length, never inside a UTF-8 sequence.
std::string cut(std::string text, const ColumnType& type) {
  if (type.kind != TypeClass::Text || type.length == 0 || text.size() <= type.length) return text;
  std::size_t end = type.length;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  text.resize(end);
  return text;
}

Value dated(std::int32_t day, std::int32_t second, const ColumnRule& rule) {
  const bool with_time = rule.type.kind == TypeClass::Timestamp;
  return {Value::Kind::Text, with_time ? iso_timestamp(day, second) : iso_date(day)};
}

// A condition the row's patient can have, for a visit's reason when the schema keeps none of
// their diagnoses.
const Condition& visit_reason(const RowContext& row) {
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
  const std::size_t test = row.pick % lab_tests().size();
  const LabTest& lab = lab_tests()[test];
  const auto spread = static_cast<std::size_t>(lab.high - lab.low + 1);
  return {static_cast<std::uint16_t>(test),
          lab.low + static_cast<std::int32_t>(row.pick / 7 % spread), row.day, row.second};
}

std::string person_first(const RowContext& row) {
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
  if (row.patient_table) return patient_email(*patient);
  return folded(person_first(row)) + "." + folded(person_last(row)) + std::to_string(row.row + 1) +
         "@example.org";
}

std::string key_text(const RowContext& row) {
  char prefix = 'R';
  if (!row.table_name.empty() && std::isalpha(static_cast<unsigned char>(row.table_name[0]))) {
    prefix = static_cast<char>(std::toupper(static_cast<unsigned char>(row.table_name[0])));
  }
  return prefix + padded(row.row + 1, 6);
}

std::string code_text(const ColumnRule& rule, const RowContext& row) {
  std::string prefix;
  for (const char c : rule.title) {
    if (prefix.size() == 3) break;
    if (std::isalpha(static_cast<unsigned char>(c))) {
      prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  return (prefix.empty() ? "ID" : prefix) + "-" + padded(row.row + 1, 6);
}

Value text_value(const ColumnRule& rule, const RowContext& row, Rng& rng) {
  const Patient* patient = row.patient;
  const DiagnosisDraw* diagnosis = row_diagnosis(row);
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
      return word(row.billing ? Words::ClaimStatus : Words::Status, rng.next());
    case Field::Code:
      return {Value::Kind::Text, code_text(rule, row)};
    case Field::Uuid:
      return {Value::Kind::Text, uuid_text(rng)};
    case Field::Time: {
      char buffer[16];
      std::snprintf(buffer, sizeof(buffer), "%02d:%02d:00", row.second / 3600,
                    row.second / 60 % 60);
      return {Value::Kind::Text, buffer};
    }
    default:
      return {Value::Kind::Text, rule.title + " " + std::to_string(row.row + 1)};
  }
}

}  // namespace

Value column_value(const ColumnRule& rule, const RowContext& row, Rng& rng) {
  const ColumnType& type = rule.type;
  const bool integer = type.kind == TypeClass::Integer;
  switch (rule.field) {
    case Field::Foreign:
      return {};
    case Field::Key:
      if (type.kind == TypeClass::Uuid) return {Value::Kind::Text, uuid_text(rng)};
      if (integer || type.kind == TypeClass::Decimal) return number(std::to_string(row.row + 1));
      return {Value::Kind::Text, cut(key_text(row), type)};
    case Field::Ordinal:
      if (integer || type.kind == TypeClass::Decimal)
        return number(std::to_string(row.ordinal + 1));
      return {Value::Kind::Text, cut(std::to_string(row.ordinal + 1), type)};
    case Field::BirthDate: {
      const std::int32_t day = row.patient != nullptr
                                   ? row.patient->birth_day
                                   : static_cast<std::int32_t>(rng.range(kReferenceDay - 70 * 365,
                                                                         kReferenceDay - 25 * 365));
      return dated(day, 0, rule);
    }
    case Field::Death:
      if (type.kind == TypeClass::Boolean) return boolean(false);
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
      return boolean(row.diagnosis <= 0);
    case Field::Bool:
      return boolean(rng.percent(50));
    case Field::LabValue: {
      const std::int32_t tenths = row_lab(row).tenths;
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
  Value value = text_value(rule, row, rng);
  if (value.kind == Value::Kind::Text) value.text = cut(std::move(value.text), type);
  return value;
}

}  // namespace corvane_standins::bridge
