#pragma once
// The rows of a schema's tables, drawn patient by patient. The patient table gets one row per
// patient; tables that reach it through foreign keys get rows under their parent rows (one per
// diagnosis, one per lab result, 1 to 4 encounters, 0 to 3 others); tables that do not
// (providers, plans) get a fixed handful of rows, made first. A foreign key always holds a
// value of an existing parent row. The patient's record (population_model.hpp) follows the rows:
// its visits are the encounter table's rows, its diagnoses and lab results those the diagnosis
// and lab tables hold.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "population/population_columns.hpp"
#include "population/population_generator.hpp"
#include "population/population_keys.hpp"
#include "population/population_model.hpp"

namespace corvane_standins::bridge {

enum class TableRole { Patient, Linked, Reference };
enum class RowsFrom { Patient, Diagnoses, Labs, Encounters, Children, Fixed };
enum class OrdinalScope { Parent, Patient, Table };

struct ParentLink {
  std::size_t column = 0;         // the foreign key column
  std::size_t parent = 0;         // the parent's place in the plan
  std::size_t parent_column = 0;  // the column of the parent it holds
  bool back = false;              // the parent is the table itself or comes after it
  bool one_to_one = false;        // the key is unique: one row per parent row
  int key = -1;  // the links of one composite key share this number and take one parent row
};

struct PlannedTable {
  const Table* table = nullptr;
  TableRole role = TableRole::Reference;
  RowsFrom rows_from = RowsFrom::Fixed;
  int driver = -1;  // the link whose parent rows this table's rows hang under
  OrdinalScope ordinal = OrdinalScope::Table;
  std::vector<ParentLink> links;
  std::vector<ColumnRule> rules;  // one per column
  // The columns of keys that point at rows loaded after this table's: written NULL, then set
  // by an UPDATE once every row is in.
  std::vector<std::size_t> later_columns;
};

struct PopulationPlan {
  std::vector<PlannedTable> tables;  // in insert order
  bool deferred_keys = false;        // some keys are checked only when the load commits
  // Runs of `tables` ([first, last) places) whose rows go in by one statement.
  std::vector<std::pair<std::size_t, std::size_t>> one_statement;
  std::size_t patient = 0;         // the patient table's place
  std::size_t reference_rows = 0;  // rows of each reference table
  // The places of the first tables that hold the patients' encounters, diagnoses and lab
  // results; -1 when the schema has none.
  int encounters = -1;
  int diagnoses = -1;
  int labs = -1;
  // Without a diagnosis table: the column of the encounter table that holds a visit's diagnosis
  // ("reason_code"), so that the patient's diagnoses are their visits' reasons; else -1.
  int visit_reasons = -1;
};

// What keeps a generation request from being carried out: a schema without tables or a count
// out of range.
std::optional<Error> generation_problem(const Schema& schema, const GenerationSpec& spec);

// The schema's table indexes in insert order (see `insert_order`).
std::vector<std::size_t> insert_positions(const Schema& schema);

// Fails on a schema without tables.
Expected<PopulationPlan> plan_population(const Schema& schema, std::size_t count);

inline constexpr std::int64_t kDaySeconds = 86400;
// The last second of the reference day.
inline constexpr std::int64_t kLastMoment = (kReferenceDay + 1) * kDaySeconds - 1;
// Where the span of a patient who lives on ends: what began for them (a coverage) may run on.
inline constexpr std::int64_t kOpenEnd = kLastMoment + 3 * 365 * kDaySeconds;

// Seconds since 1970-01-01T00:00:00: when a row begins and ends.
struct Span {
  std::int64_t start = 0;
  std::int64_t end = 0;
};

struct GeneratedRow {
  int parent_row = -1;        // the driving parent's row among this patient's rows
  std::size_t ordinal = 0;    // place under the parent row
  std::size_t local = 0;      // place among this patient's rows of the table
  int item = -1;              // the diagnosis, lab result or visit the row stands for
  std::vector<Value> values;  // one per column; empty when values were not asked for
  std::vector<int> parents;   // per link, the parent row it holds (-1 for NULL or not yet)
  Span span;                  // its dates; its children's dates begin within it
};

class PopulationRows {
 public:
  // The plan must outlive this.
  PopulationRows(const PopulationPlan& plan, const GenerationSpec& spec);

  // Draws the patient at `index` (patients come in order), lays out their rows and, with
  // `values`, fills them. The rows of the patient before are dropped.
  const PatientRecord& add_patient(std::size_t index, bool values);
  const PatientRecord& record() const { return record_; }

  // The rows of a table: a reference table's all, else the last patient's.
  const std::vector<GeneratedRow>& rows(std::size_t table) const { return rows_[table]; }
  // Rows so far: a reference table's all, else up to the last patient's.
  std::size_t total(std::size_t table) const { return totals_[table]; }

 private:
  void lay_out(const Patient& patient);
  // When the patient dies, if they do: after every visit, diagnosis and lab result.
  void settle_death(Patient& patient) const;
  std::size_t rows_of(int table) const;
  // Where a row's dates may begin: within the patient's life and the spans of the rows it
  // refers to; `bounded` tells whether a row other than the patient's bounds it.
  Span bounds_of(const GeneratedRow& row, std::size_t table, std::int32_t born,
                 bool& bounded) const;
  void fill_values(const Patient* patient, std::size_t table, Rng& rng);
  // `later`: only the links to the table itself and to tables inserted after it, which need
  // every value made; else only the others, which the values' dates follow.
  void fill_links(std::size_t table, Rng& rng, bool later);
  // A row's parents agree with one another: a parent that another parent's row refers to is
  // that row's, so that the row can lie within both.
  void agree_parents(std::size_t table, GeneratedRow& row, Rng& rng);
  // Sets the link's parent row, and that of every link of the same composite key.
  void take_parent(std::size_t table, GeneratedRow& row, std::size_t link, int parent) const;
  // The most rows under one row of link `under` (or of the patient, for none) that keys made
  // only of foreign keys have distinct values for; nullopt when they do not bound it.
  std::optional<std::size_t> foreign_key_room(std::size_t table, int under) const;
  // Keys made only of foreign keys hold: a row that repeats one picks other parents; a reference
  // table's row that finds none is dropped.
  void keep_foreign_keys(std::size_t table, Rng& rng);

  const PopulationPlan& plan_;
  const GenerationSpec& spec_;
  std::vector<std::vector<GeneratedRow>> rows_;
  std::vector<std::size_t> totals_;
  std::vector<std::size_t> first_row_;  // the last patient's first row in each table
  std::vector<KeyGuard> keys_;          // per table
  PatientRecord record_;
};

}  // namespace corvane_standins::bridge
