#pragma once
// CREATE TABLE scripts as PostgreSQL, SQL Server, MySQL and SQLite write them, read into a
// `Schema`: tables, columns with their types, primary and foreign keys, nullability, and one
// relationship per foreign key between two tables of the script. Everything else is skipped
// and named in the warnings. Pure: no I/O.
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "provider.hpp"
#include "schema_model.hpp"

namespace corvane_standins::bridge {

struct DdlResult {
  Schema schema;  // tables not classified yet
  std::vector<std::string> warnings;
};

struct DdlError {
  int line = 0;  // 0 when no single line is at fault
  std::string message;
};

// Fails when the script yields no table: no CREATE TABLE at all, or only broken ones.
Expected<DdlResult, DdlError> parse_ddl(std::string_view script, Provider provider);

}  // namespace corvane_standins::bridge
