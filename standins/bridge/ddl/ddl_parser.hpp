#pragma once
// CREATE TABLE scripts as PostgreSQL, SQL Server, MySQL and SQLite write them, read into a
// `Schema`: tables, columns with their types, primary and foreign keys, nullability, and one
// relationship per foreign key between two tables of the script. A script that a database
// would refuse (an unterminated string or comment, unbalanced parentheses, a missing or stray
// comma in a table) is refused whole, with the line and column at fault. Other statements are
// skipped and named in the warnings. Pure: no I/O.
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "schema/provider.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct DdlResult {
  Schema schema;  // tables not classified yet
  std::vector<std::string> warnings;
};

struct DdlError {
  int line = 0;  // 0 and 0 when no single place is at fault
  int column = 0;
  std::string message;  // "Line 3, column 7: ..." when there is a place
};

// Fails when the script is refused or holds no CREATE TABLE.
Expected<DdlResult, DdlError> parse_ddl(std::string_view script, Provider provider);

}  // namespace corvane_standins::bridge
