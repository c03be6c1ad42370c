#pragma once
// The order a schema's tables are loaded in: every table after the tables its foreign keys
// refer to. Where keys make a cycle, one of its keys is left for later: written NULL and set
// by an UPDATE once every row is in when it may be NULL, written as is under deferred
// constraints when it is DEFERRABLE, and where neither, the cycle's tables go in by one
// statement (a database checks its keys when the statement ends).
#include <cstddef>
#include <utility>
#include <vector>

#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

enum class CycleBreak { Update, Deferred, OneStatement };

// A foreign key whose referenced table is loaded after the table that holds it.
struct BrokenKey {
  std::size_t table = 0;  // the holder's index in the schema
  std::size_t key = 0;    // its index in foreign_keys_of(the holder)
  CycleBreak how = CycleBreak::Update;
};

struct LoadOrder {
  std::vector<std::size_t> tables;  // schema indexes, in load order
  std::vector<BrokenKey> broken;
  // Runs of `tables` ([first, last) positions) that go in by one statement.
  std::vector<std::pair<std::size_t, std::size_t>> one_statement;
};

// The table's foreign keys; for a table without them (a schema kept before they were), one
// per foreign key column.
std::vector<ForeignKey> foreign_keys_of(const Table& table);

// Deterministic: cycles are found as strongly connected components; among the tables that
// may go next, the first in schema order goes; a key to the table itself breaks nothing, as
// rows refer only to rows before them.
LoadOrder load_order(const Schema& schema);

}  // namespace corvane_standins::bridge
