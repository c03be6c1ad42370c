#pragma once
// Readers of the two statements that shape a schema: CREATE TABLE and ALTER TABLE ... ADD
// [CONSTRAINT x] {PRIMARY KEY | FOREIGN KEY | UNIQUE | CHECK}. Keys are collected as written and
// joined to the tables afterwards, so their order in the script does not matter.
#include <optional>
#include <string>
#include <vector>

#include "ddl/ddl_lexer.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

struct KeyClause {
  enum class Kind { Primary, Foreign, Unique, Check, Other };  // Other: INDEX, EXCLUDE, ...
  Kind kind = Kind::Other;
  std::vector<std::string> columns;  // a column's own CHECK: that column
  std::string target_schema;         // foreign keys: the referenced table's, "" when not written
  std::string target;                // foreign keys: the referenced table
  std::vector<std::string> target_columns;  // foreign keys: empty when not written
  bool deferrable = false;                  // foreign keys
  bool initially_deferred = false;
  CheckConstraint check;  // checks
  int line = 1;
};

struct TableDraft {
  // Columns with name, type, nullability and defaults; `schema` and `local_name` as written,
  // `name` the local name; keys not applied yet.
  Table table;
  std::vector<KeyClause> keys;
  int line = 1;
};

struct CreateTableRead {
  std::optional<TableDraft> draft;       // nullopt: the statement is refused, see `problem`
  std::optional<ScriptProblem> problem;  // "Line 3, column 14: CREATE TABLE \"x\" has no ..."
  std::vector<std::string> notes;        // lines of the table that were skipped
  bool unread = false;  // `problem` is valid SQL that is not read (CREATE TABLE ... AS SELECT)
};

// The first ")" that closes nothing, else the first "(" that is never closed; `subject`
// ("CREATE TABLE \"x\"") begins the message when given.
std::optional<ScriptProblem> unbalanced_parenthesis(const std::vector<Token>& tokens,
                                                    const std::string& subject = "");

// `statement` is a CREATE [TEMPORARY ...] TABLE statement. It is refused where a database
// would refuse it: a missing comma, a stray comma, a word out of place, unbalanced parentheses.
CreateTableRead read_create_table(const Statement& statement);

// ALTER COLUMN c SET DEFAULT x, as pg_dump writes a serial column's nextval.
struct ColumnDefault {
  std::string column;
  std::string expression;  // as written
  std::string sequence;    // the sequence of a nextval('name'), "" for other defaults
  int line = 1;
};

struct AlterTableRead {
  std::string schema;  // "" when not written
  std::string table;
  std::vector<KeyClause> keys;  // only primary, foreign and unique keys and checks
  std::vector<ColumnDefault> defaults;
  std::vector<std::string> notes;          // keys that were added but could not be read
  std::vector<std::string> other_actions;  // what the other actions do: "OWNER TO", ...
};

// `statement` is an ALTER TABLE statement; nullopt when it names no table.
std::optional<AlterTableRead> read_alter_table(const Statement& statement);

}  // namespace corvane_standins::bridge
