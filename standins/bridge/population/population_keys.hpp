#pragma once
// Keys a table's values must keep: how many rows a one-column key has room for, and the
// primary and unique keys whose values are not distinct by how they are drawn, held distinct
// by changing a column that is not a foreign key when a row repeats another's.
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "population/population_columns.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

// The most rows the table's one-column primary key has distinct values for, at most `enough`.
std::size_t row_capacity(const Table& table, const std::vector<ColumnRule>& rules,
                         std::size_t enough);

// The table records deaths: its dates are all of a death. One row at most per patient.
bool records_death(const std::vector<ColumnRule>& rules);

// The patient table must give a death date: every patient of it dies.
bool death_required(const std::vector<ColumnRule>& rules);

class KeyGuard {
 public:
  KeyGuard(const Table& table, const std::vector<ColumnRule>& rules);
  // Changes the row's values, where needed, until no key repeats an earlier row's.
  void keep_distinct(std::vector<Value>& values);
  // The columns of keys made only of foreign keys, which no changed value can keep distinct.
  const std::vector<std::size_t>& foreign_key_columns() const { return foreign_columns_; }
  // Whether no key made only of foreign keys repeats an earlier row's; if so, the row's keys
  // are taken.
  bool claim_foreign_keys(const std::vector<Value>& values);

 private:
  struct Watched {
    std::vector<std::size_t> columns;
    std::size_t changed = 0;  // the column changed on a repeat
    std::unordered_set<std::uint64_t> taken;
  };
  std::vector<Watched> keys_;
  std::vector<Watched> foreign_keys_;  // keys made only of foreign keys
  std::vector<std::size_t> foreign_columns_;
  const std::vector<ColumnRule>* rules_;
  std::size_t changes_ = 0;
};

}  // namespace corvane_standins::bridge
