#pragma once
// The SQL that removes a seed's rows from a PostgreSQL target again: each table's rows, as the
// seed wrote them, are copied into a temporary table of the target table's own column types,
// and one statement deletes from every table (children first) the rows equal in every written
// column to a copied row, answering how many it deleted from each. A row that a user changed
// since, or a row of the same keys that the seed did not write, is not equal and stays.
#include <cstddef>
#include <string>
#include <vector>

#include "population/population_generator.hpp"

namespace corvane_standins::bridge {

struct CleanupScript {
  std::vector<std::string> tables;  // the schema's names, in the order of the counts
  std::vector<std::size_t> rows;    // the rows the seed wrote into each
  std::vector<std::string> setup;   // statements run first, in order
  std::string removal;              // one statement answering one row: the counts
};

// Tables without rows are left out. Empty on a population that cannot be drawn.
CleanupScript cleanup_script(const Schema& schema, const GenerationSpec& spec);

}  // namespace corvane_standins::bridge
