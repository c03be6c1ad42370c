#pragma once
// The generated rows checked against the schema's constraints, as a database would check them:
// NOT NULL, the length of text, the CHECK rules the schema gives in a readable form, primary
// and unique keys distinct (a key with a NULL part is never a repeat), and every foreign key
// whose columns are all set found among its parent's keys, composite keys included. Rows are
// checked as they are drawn; a key that points at a row drawn later is settled at the end.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/expected.hpp"
#include "population/population_generator.hpp"
#include "population/population_rows.hpp"

namespace corvane_standins::bridge {

struct ForeignKeyStatus {
  std::string constraint_name;  // "fk_{table}_{columns}"
  std::string from_table;
  std::string to_table;
  std::size_t set_rows = 0;    // rows whose key columns all hold a value
  std::size_t violations = 0;  // of those, rows whose key no parent row holds
};

struct PopulationChecks {
  std::size_t rows = 0;         // rows checked
  std::size_t failed_rows = 0;  // rows that break at least one constraint
  // Values (or keys) that break each kind of constraint.
  std::size_t null_values = 0;
  std::size_t long_values = 0;
  std::size_t check_values = 0;
  std::size_t repeated_keys = 0;
  std::size_t missing_parents = 0;
  std::vector<ForeignKeyStatus> foreign_keys;  // in the schema's order of tables and keys
};

class RowChecks {
 public:
  // The plan and its schema must outlive this.
  RowChecks(const Schema& schema, const PopulationPlan& plan);
  RowChecks(const RowChecks&) = delete;
  RowChecks& operator=(const RowChecks&) = delete;
  ~RowChecks();

  // One row of the table at plan place `table`, with its values.
  void check(std::size_t table, const GeneratedRow& row);
  // Rows found failing so far; keys waiting for a later parent are not yet counted.
  std::size_t failed_rows() const;
  // Settles the keys that waited and answers every count.
  PopulationChecks finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Called with the patients checked so far and the rows found failing so far, after every batch;
// answering false stops the run.
using CheckProgress = std::function<bool(std::size_t checked, std::size_t failed_rows)>;

// Draws the population's rows with their values and checks each. Fails as generate_population
// does (the error is "stopped" when `progress` stopped the run).
Expected<PopulationChecks> check_population(const Schema& schema, const GenerationSpec& spec,
                                            const CheckProgress& progress);

}  // namespace corvane_standins::bridge
