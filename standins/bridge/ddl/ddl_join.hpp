#pragma once
// Joins the keys read from a script to its tables: primary keys first, so that a foreign key
// written without its referenced columns points at the referenced table's primary key; then one
// relationship per foreign key between two tables of the script, with its cardinality.
#include <string>
#include <vector>

#include "ddl/ddl_statements.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct PendingKey {
  std::string table;
  KeyClause key;
};

struct PendingDefault {
  std::string table;
  ColumnDefault value;
};

// `altered` are the keys of ALTER TABLE statements and `defaults` the column defaults they set;
// those naming missing tables or columns are skipped with a note.
Schema join_keys(std::vector<TableDraft> drafts, const std::vector<PendingKey>& altered,
                 const std::vector<PendingDefault>& defaults, std::vector<std::string>& notes);

}  // namespace corvane_standins::bridge
