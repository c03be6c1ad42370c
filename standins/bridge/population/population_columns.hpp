#pragma once
// Column values of generated rows: what a column holds is guessed from its name, its table's
// classification and its type, and its value drawn from the row's patient when there is one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "population/population_values.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct Value {
  enum class Kind : std::uint8_t { Null, Number, Text, Boolean };
  Kind kind = Kind::Null;
  std::string text;  // numbers as written; booleans "true" or "false"
};

enum class TypeClass {
  Integer,
  Decimal,
  Boolean,
  Date,
  Timestamp,
  Time,
  Uuid,
  Json,
  Interval,
  Network,  // inet, cidr
  Array,
  Text
};

struct ColumnType {
  TypeClass kind = TypeClass::Text;
  std::size_t length = 0;        // text: the most characters, 0 for no limit
  int scale = 2;                 // decimals: digits after the point
  int integer_digits = 0;        // decimals: digits before the point, 0 for no limit
  std::int64_t integer_max = 0;  // integers: the largest value the type holds, 0 for no limit
};

// "VARCHAR(100)", "numeric(10,2)", "timestamp with time zone", "int unsigned", ...
ColumnType column_type(std::string_view data_type);

enum class Field {
  Key,      // the table's own primary key
  Ordinal,  // a part of a primary key of several columns: the place under the parent row
  Foreign,  // filled from the parent row
  Mrn,
  FirstName,
  LastName,
  FullName,
  BirthDate,
  Sex,
  Race,
  Ethnicity,
  Address,
  City,
  State,
  Zip,
  Phone,
  Email,
  Age,
  BirthYear,
  BirthMonth,
  BirthDayOfMonth,
  Death,
  DiagnosisCode,
  DiagnosisLabel,
  PrimaryFlag,
  LabCode,
  LabName,
  LabValue,
  LabUnit,
  LabRange,
  EncounterType,
  Facility,
  Department,
  Specialty,
  Npi,
  DrugCode,
  DrugName,
  Dose,
  Route,
  Cpt,
  Payer,
  PlanName,
  PlanType,
  Status,
  Money,
  Quantity,
  EventDate,
  EndDate,
  Code,
  Number,
  Bool,
  Uuid,
  Time,
  Text
};

struct ColumnRule {
  Field field = Field::Text;
  ColumnType type;
  bool nullable = true;
  std::string title;              // the column's name as words, for plain texts: "Abnormal Flag"
  std::vector<CheckRule> checks;  // the table's CHECK rules on this column
};

// `has_parent`: the column is a foreign key to a table of the schema. `single_key`: the table's
// primary key is this one column.
ColumnRule column_rule(const Table& table, const Column& column, bool has_parent, bool single_key);

// How many distinct values a column of this type can hold as a key, at most `enough`.
std::size_t key_capacity(const ColumnType& type, std::size_t enough);

// The `n`th (0-based) of distinct texts of at most `length` characters (0: no limit), starting
// with `prefix` where there is room: "P000042", else "0016" and so on in digits and capitals.
std::string key_text(char prefix, std::size_t n, std::size_t length);

// What is known of the row a value is drawn for.
struct RowContext {
  const Patient* patient = nullptr;  // nullptr in tables not tied to a patient
  bool patient_table = false;
  bool billing = false;  // the table is classified "Billing"
  std::string_view table_name;
  std::size_t row = 0;      // 0-based place in its table
  std::size_t ordinal = 0;  // 0-based place under its parent row
  int diagnosis = -1;       // the patient's diagnosis this row stands for
  int lab = -1;             // the patient's lab result this row stands for
  int visit_type = -1;      // the visit's type, for a row of the encounter table
  std::int32_t day = 0;     // the row's own date and time of day
  std::int32_t second = 0;
  std::int32_t end_day = 0;  // when what the row stands for ended (a stay, a coverage)
  std::int32_t end_second = 0;
  std::int64_t death = 0;  // when the row's patient died, in seconds since 1970; 0 alive
  // Where the dates of a key's ordinals begin (the parent row's start); 0: at the row's own.
  std::int64_t ordinal_base = 0;
  std::size_t pick = 0;  // one choice shared by related columns (a drug's code and name)
  int person_sex = 0;    // someone other than the patient (a provider, a contact)
  int person_first = 0;
  int person_last = 0;
};

// Never a Foreign value: those come from the parent row.
Value column_value(const ColumnRule& rule, const RowContext& row, Rng& rng);

}  // namespace corvane_standins::bridge
