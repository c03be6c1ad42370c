/*
 * Reads the single statements that `parse_ddl` passes on: `read_create_table` turns a CREATE TABLE
 * into a `TableDraft` of columns and key clauses, `read_alter_table` collects the keys and SET
 * DEFAULT values an ALTER TABLE adds, and `unbalanced_parenthesis` checks parentheses. Both
 * readers walk a `Cursor` over the statement's tokens. Each comma-separated entry or action gets
 * its own cursor, bounded to that range, and must be used up entirely. A column or key that cannot
 * be read yields a `ScriptProblem` with its place, while valid parts that are not read become
 * notes.
 */
#include "ddl/ddl_statements.hpp"

#include <span>
#include <string_view>

#include "core/text_quote.hpp"
#include "ddl/ddl_checks.hpp"
#include "ddl/ddl_clauses.hpp"
#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

using Kind = KeyClause::Kind;

// Words that end a column's type: what follows is a constraint or a column option.
constexpr std::string_view kTypeEnd[] = {
    "CONSTRAINT",    "NOT",       "NULL",       "PRIMARY",    "REFERENCES",
    "DEFAULT",       "UNIQUE",    "CHECK",      "IDENTITY",   "AUTO_INCREMENT",
    "AUTOINCREMENT", "COLLATE",   "GENERATED",  "COMMENT",    "ON",
    "FOREIGN",       "AS",        "CHARSET",    "ROWGUIDCOL", "SPARSE",
    "MASKED",        "ENCRYPTED", "FILESTREAM", "PERSISTED",  "VISIBLE",
    "INVISIBLE",     "STORED",    "VIRTUAL"};

bool at_any(const Cursor& cursor, std::span<const std::string_view> words) {
  for (const auto word : words) {
    if (cursor.is_word(word)) return true;
  }
  return false;
}

std::string line_prefix(int line) { return "Line " + std::to_string(line) + ": "; }

// Past the words (and quoted names) before a "(": index options, a key's own name.
bool skip_to_paren(Cursor& cursor) {
  while (cursor.is_name()) cursor.advance();
  return cursor.is_symbol('(');
}

// ON DELETE / ON UPDATE actions, MATCH and deferral after REFERENCES t (c); the deferral is
// kept in `key`.
void read_reference_options(Cursor& cursor, KeyClause& key) {
  // The loop stops at the first word it does not know and leaves the cursor there for the caller.
  while (!cursor.done()) {
    if (cursor.is_word("ON") && cursor.is_any_word({"DELETE", "UPDATE"}, 1)) {
      cursor.advance();
      cursor.advance();
      // SET NULL, SET DEFAULT and NO ACTION take two words; CASCADE and RESTRICT take one.
      const bool two_words = cursor.is_any_word({"SET", "NO"});
      cursor.advance();
      if (two_words) cursor.advance();
    } else if (cursor.take_word("INITIALLY")) {
      // INITIALLY DEFERRED sets both flags; INITIALLY IMMEDIATE clears `initially_deferred` and
      // keeps `deferrable` as it was.
      key.initially_deferred = cursor.is_word("DEFERRED");
      key.deferrable = key.deferrable || key.initially_deferred;
      cursor.advance();
    } else if (cursor.is_word("MATCH")) {
      cursor.advance();
      cursor.advance();
    } else if (cursor.is_word("NOT") && cursor.is_any_word({"DEFERRABLE", "ENFORCED"}, 1)) {
      cursor.advance();
      cursor.advance();
    } else if (cursor.is_word("NOT") && cursor.is_word("FOR", 1)) {
      cursor.advance();
      cursor.advance();
      cursor.advance();  // REPLICATION
    } else if (cursor.is_any_word({"DEFERRABLE", "ENFORCED"})) {
      // ENFORCED on its own is passed over; only DEFERRABLE sets the flag.
      key.deferrable = key.deferrable || cursor.is_word("DEFERRABLE");
      cursor.advance();
    } else {
      return;
    }
  }
}

// REFERENCES name [(columns)] with the cursor after REFERENCES.
bool read_reference(Cursor& cursor, KeyClause& key) {
  // Fails when there is no target name or the column list cannot be read. Without a list,
  // `target_columns` stays empty.
  auto target = read_qualified_name(cursor);
  if (!target) return false;
  key.target_schema = std::move(target->schema);
  key.target = std::move(target->name);
  if (cursor.is_symbol('(')) {
    const auto columns = read_column_list(cursor);
    if (!columns) return false;
    key.target_columns = *columns;
  }
  read_reference_options(cursor, key);
  return true;
}

// At CHECK: the check, with the cursor past its condition; nullopt without one.
std::optional<KeyClause> read_check_clause(Cursor& cursor) {
  KeyClause key;
  key.kind = Kind::Check;
  key.line = cursor.line();
  cursor.take_word("CHECK");
  // The cursor is on the "(" after CHECK, and the condition is the tokens between it and its
  // closing ")".
  const auto close = cursor.closing_paren();
  if (!close) return std::nullopt;
  key.check = read_check(cursor.tokens(), cursor.position() + 1, *close);
  // The new cursor keeps the entry's end, so the caller goes on reading within the same range.
  cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
  return key;
}

// Whether an entry of a table's list begins a constraint or an index rather than a column.
bool starts_constraint(const Cursor& cursor) {
  if (cursor.is_any_word({"CONSTRAINT", "PRIMARY", "FOREIGN", "UNIQUE", "CHECK", "KEY", "INDEX"})) {
    return true;
  }
  if (cursor.is_any_word({"FULLTEXT", "SPATIAL"})) {
    // FULLTEXT and SPATIAL begin an index only when KEY, INDEX or a "(" follows. So "spatial
    // geometry" still reads as a column named spatial.
    return cursor.is_any_word({"KEY", "INDEX"}, 1) || cursor.is_symbol('(', 1) ||
           cursor.is_symbol('(', 2);
  }
  if (cursor.is_word("EXCLUDE")) return cursor.is_word("USING", 1) || cursor.is_symbol('(', 1);
  return cursor.is_word("PERIOD") && cursor.is_word("FOR", 1);
}

// A table constraint or index: [CONSTRAINT name] PRIMARY KEY (...), FOREIGN KEY [name] (...)
// REFERENCES t [(...)], UNIQUE [KEY|INDEX] [name] (...), CHECK, KEY, INDEX, ...
std::optional<KeyClause> read_key_clause(Cursor& cursor) {
  KeyClause key;
  key.line = cursor.line();
  // The constraint's name is passed over; a CONSTRAINT with no name after it fails.
  if (cursor.take_word("CONSTRAINT")) {
    if (!cursor.is_name()) return std::nullopt;
    cursor.advance();
  }
  if (cursor.take_word("PRIMARY")) {
    if (!cursor.take_word("KEY") || !skip_to_paren(cursor)) return std::nullopt;
    key.kind = Kind::Primary;
  } else if (cursor.take_word("UNIQUE")) {
    // `skip_to_paren` passes over an optional KEY or INDEX and the key's name, so MySQL "UNIQUE
    // KEY uk (a)" reads the same as "UNIQUE (a)".
    if (!skip_to_paren(cursor)) return std::nullopt;
    key.kind = Kind::Unique;
  } else if (cursor.take_word("FOREIGN")) {
    if (!cursor.take_word("KEY") || !skip_to_paren(cursor)) return std::nullopt;
    key.kind = Kind::Foreign;
  } else if (cursor.is_word("CHECK")) {
    return read_check_clause(cursor);
  } else if (cursor.is_any_word({"EXCLUDE", "KEY", "INDEX", "FULLTEXT", "SPATIAL", "PERIOD"})) {
    // Returned without reading further. The cursor stays on the word, and the key's kind is left
    // as it was constructed.
    return key;
  } else {
    return std::nullopt;
  }
  const auto columns = read_column_list(cursor);
  if (!columns) return std::nullopt;
  key.columns = *columns;
  // A foreign key also needs REFERENCES and a target that can be read.
  if (key.kind == Kind::Foreign &&
      (!cursor.take_word("REFERENCES") || !read_reference(cursor, key))) {
    return std::nullopt;
  }
  return key;
}

std::string unexpected(const Cursor& cursor, const std::string& where) {
  const Token& token = cursor.place();
  // Past the range: the "," or ")" that ends it, unless the statement ends there.
  if (cursor.done() && cursor.position() >= cursor.tokens().size()) {
    return "unexpected end of " + where;
  }
  // Quoted names are shown in full; other tokens are cut to 40 characters.
  const std::string shown =
      token.kind == TokenKind::Quoted ? quote_text(token.text) : quote_text(token.text, 40);
  std::string text = "unexpected " + shown + " in " + where;
  if (token.kind == TokenKind::Word || token.kind == TokenKind::Quoted) {
    text += "; a comma may be missing before it";
  }
  return text;
}

// name type [constraints and options]; nullopt when read, else where it went wrong.
std::optional<ScriptProblem> read_column(Cursor& cursor, TableDraft& draft) {
  Column column;
  // Precondition: the cursor is on the column's name, a Word or Quoted token.
  column.name = cursor.peek()->text;
  column.quoted_name = cursor.peek()->kind == TokenKind::Quoted;
  const int line = cursor.line();
  const std::string where =
      "column " + quote_text(column.name) + " of table " + quote_text(draft.table.name);
  cursor.advance();
  const std::size_t type_begin = cursor.position();
  // The type is optional. When the next word ends a type or starts CHARACTER SET, `data_type` is
  // left empty, as SQLite allows; a type that `read_type` rejects is a problem.
  if (cursor.is_name() && !at_any(cursor, kTypeEnd) &&
      !(cursor.is_word("CHARACTER") && cursor.is_word("SET", 1)) && !read_type(cursor)) {
    return problem_at(cursor.place(), unexpected(cursor, "the type of " + where));
  }
  column.data_type = render(cursor.tokens(), type_begin, cursor.position());
  const std::string type = folded(column.data_type);
  // The serial types are found from the folded type text, so "SERIAL" and "BigSerial" both match.
  if (type == "serial" || type == "serial4" || type == "bigserial" || type == "serial8" ||
      type == "smallserial" || type == "serial2") {
    column.auto_value = AutoValue::Serial;
  }
  const auto key_on_column = [&](Kind kind) {
    KeyClause key;
    key.kind = kind;
    key.columns = {column.name};
    key.line = line;
    return key;
  };
  // Every clause up to the end of the entry must be read; the first one that is not read fails the
  // whole column.
  while (!cursor.done()) {
    bool read = true;
    if (cursor.take_word("PRIMARY")) {
      read = cursor.take_word("KEY");
      if (read) draft.keys.push_back(key_on_column(Kind::Primary));
    } else if (cursor.take_word("UNIQUE")) {
      cursor.take_word("KEY");
      draft.keys.push_back(key_on_column(Kind::Unique));
    } else if (cursor.take_word("FOREIGN")) {
      // SQL Server: FOREIGN KEY REFERENCES t (c)
      read = cursor.take_word("KEY") && cursor.is_word("REFERENCES");
    } else if (cursor.take_word("REFERENCES")) {
      KeyClause key = key_on_column(Kind::Foreign);
      read = read_reference(cursor, key);
      if (read) draft.keys.push_back(std::move(key));
    } else if (cursor.is_word("CHECK")) {
      auto key = read_check_clause(cursor);
      read = key.has_value();
      if (read) {
        // A column's CHECK is tied to that column.
        key->columns = {column.name};
        draft.keys.push_back(std::move(*key));
      }
    } else {
      read = read_column_option(cursor, column);
    }
    if (!read) return problem_at(cursor.place(), unexpected(cursor, where));
  }
  draft.table.columns.push_back(std::move(column));
  return std::nullopt;
}

std::optional<ScriptProblem> read_entry(Cursor cursor, TableDraft& draft,
                                        std::vector<std::string>& notes) {
  const int line = cursor.line();
  const std::string table = quote_text(draft.table.name);
  // An empty range means a stray comma. In "(a int,,b int)" the "," that ends the range is named;
  // in "(a int,)" the range ends at ")", so the comma before it is named.
  if (cursor.done()) {
    // At the stray comma: the one that ends the entry, else the one before it.
    const auto& tokens = cursor.tokens();
    const std::size_t at = cursor.end() < tokens.size() && tokens[cursor.end()].text == ","
                               ? cursor.end()
                               : cursor.position() - 1;
    return problem_at(tokens[at], "table " + table + " has an empty entry (a stray comma)");
  }
  const std::size_t begin = cursor.position();
  if (starts_constraint(cursor)) {
    const auto key = read_key_clause(cursor);
    if (!key) {
      return problem_at(cursor.tokens()[begin],
                        "could not read this key of table " + table + ": " +
                            quote_text(render(cursor.tokens(), begin, cursor.end()), 60));
    }
    // CHECK keys are kept as read. Primary, unique and foreign keys must also have readable
    // options. Keys of kind Other are dropped without a note.
    if (key->kind == Kind::Check) {
      draft.keys.push_back(*key);
    } else if (key->kind != Kind::Other) {
      if (!read_key_options(cursor)) {
        return problem_at(cursor.place(), unexpected(cursor, "a key of table " + table));
      }
      draft.keys.push_back(*key);
    }
    return std::nullopt;
  }
  // LIKE inside a column list becomes a note, and the rest of the table is still read.
  if (cursor.is_word("LIKE")) {
    notes.push_back(
        line_prefix(line) + "skipped a line of table " + table +
        " that could not be read: " + quote_text(render(cursor.tokens(), begin, cursor.end()), 60));
    return std::nullopt;
  }
  // An entry that is neither a constraint nor a name, such as a number or a symbol, is refused.
  if (!cursor.is_name()) return problem_at(cursor.place(), unexpected(cursor, "table " + table));
  return read_column(cursor, draft);
}

}  // namespace

std::optional<ScriptProblem> unbalanced_parenthesis(const std::vector<Token>& tokens,
                                                    const std::string& subject) {
  const std::string what = (subject.empty() ? "" : subject + " has ") + "unbalanced parentheses: ";
  std::vector<const Token*> open;
  for (const auto& token : tokens) {
    if (token.kind != TokenKind::Symbol) continue;
    // A stack of open parentheses; only Symbol tokens count, so parentheses inside strings or
    // quoted names do not.
    if (token.text == "(") open.push_back(&token);
    if (token.text == ")") {
      // The first ")" with nothing open is reported at once.
      if (open.empty()) return problem_at(token, what + "this \")\" closes nothing");
      open.pop_back();
    }
  }
  if (open.empty()) return std::nullopt;
  // The front of the stack is the earliest unclosed "(". In "((a)" that is the first one.
  return problem_at(*open.front(), what + "this \"(\" is never closed");
}

CreateTableRead read_create_table(const Statement& statement) {
  CreateTableRead read;
  Cursor cursor(statement.tokens);
  // Records the problem and returns the read so far, with no draft.
  const auto fail = [&](const Token& token, const std::string& what) {
    read.problem = problem_at(token, what);
    return read;
  };
  cursor.take_word("CREATE");
  while (
      cursor.is_any_word({"OR", "REPLACE", "GLOBAL", "LOCAL", "TEMPORARY", "TEMP", "UNLOGGED"})) {
    cursor.advance();
  }
  cursor.take_word("TABLE");
  if (cursor.is_word("IF") && cursor.is_word("NOT", 1) && cursor.is_word("EXISTS", 2)) {
    for (int i = 0; i < 3; ++i) cursor.advance();
  }
  const auto qualified = read_qualified_name(cursor);
  // A missing name is a fault, not an unread table.
  if (!qualified) return fail(cursor.place(), "CREATE TABLE without a table name");
  const std::string* name = &qualified->name;
  const std::string shown = "CREATE TABLE " + quote_text(*name);
  if (auto problem = unbalanced_parenthesis(statement.tokens, shown)) {
    read.problem = std::move(problem);
    return read;
  }
  const auto close = cursor.closing_paren();
  if (!close) {
    // Tables made from a query, a partition's parent, a type or another table are valid but not
    // read; anything else there is refused.
    read.problem = problem_at(cursor.place(), shown + " has no column list");
    // Only these words make a table with no column list valid but unread; anything else stays a
    // fault.
    if (cursor.is_any_word({"AS", "PARTITION", "OF", "LIKE", "CLONE", "SELECT"})) {
      read.unread = true;
    }
    return read;
  }

  TableDraft draft;
  // `name` and `local_name` both start as the bare name; `parse_ddl` qualifies `name` later with
  // the kept schema.
  draft.table.name = *name;
  draft.table.schema = qualified->schema;
  draft.table.local_name = *name;
  draft.table.quoted_name = qualified->quoted;
  draft.table.quoted_schema = qualified->quoted_schema;
  draft.line = statement.line;
  for (const auto& [begin, end] :
       split_at_commas(statement.tokens, cursor.position() + 1, *close)) {
    // Reading stops at the first entry that fails, so only the first problem in a table is
    // reported.
    if (auto problem = read_entry(Cursor(statement.tokens, begin, end), draft, read.notes)) {
      read.problem = std::move(problem);
      return read;
    }
  }
  read.draft = std::move(draft);
  return read;
}

namespace {

// The keywords an ALTER TABLE action begins with, at most two ("OWNER TO", "ALTER COLUMN");
// "ADD CONSTRAINT x CHECK" reads "ADD CHECK".
std::string action_words(Cursor action) {
  std::string words;
  // Only Word tokens count, so "OWNER TO bob" gives "OWNER TO", while a quoted name or symbol
  // stops the words early.
  for (int taken = 0; taken < 2 && !action.done() && action.peek()->kind == TokenKind::Word;
       ++taken) {
    if (taken == 1 && words == "ADD" && action.is_word("CONSTRAINT")) {
      action.advance();
      if (!action.done()) action.advance();  // the constraint's name
      if (action.done() || action.peek()->kind != TokenKind::Word) break;
    }
    words += (words.empty() ? "" : " ") + upper(action.peek()->text);
    action.advance();
  }
  return words;
}

// ALTER [COLUMN] c SET DEFAULT x, the whole action; nullopt for any other.
std::optional<ColumnDefault> read_set_default(Cursor action) {
  const int line = action.line();
  if (!action.take_word("ALTER")) return std::nullopt;
  action.take_word("COLUMN");
  if (!action.is_name() || !action.is_word("SET", 1) || !action.is_word("DEFAULT", 2)) {
    return std::nullopt;
  }
  ColumnDefault read{action.peek()->text, "", "", line};
  for (int i = 0; i < 3; ++i) action.advance();
  Column column;
  // A scratch `Column` lets `read_default` do the reading. The action must be used up entirely, so
  // anything after the default makes it count as another action.
  if (!read_default(action, column) || !action.done()) return std::nullopt;
  read.expression = std::move(column.default_value);
  read.sequence = std::move(column.sequence);
  return read;
}

}  // namespace

std::optional<AlterTableRead> read_alter_table(const Statement& statement) {
  Cursor cursor(statement.tokens);
  cursor.take_word("ALTER");
  cursor.take_word("TABLE");
  if (cursor.is_word("IF") && cursor.is_word("EXISTS", 1)) {
    cursor.advance();
    cursor.advance();
  }
  cursor.take_word("ONLY");
  const auto qualified = read_qualified_name(cursor);
  // The read fails only when no table name follows; `parse_ddl` then counts the statement as
  // skipped.
  if (!qualified) return std::nullopt;
  const std::string* name = &qualified->name;
  AlterTableRead read;
  read.schema = qualified->schema;
  read.table = *name;
  for (const auto& [begin, end] :
       split_at_commas(statement.tokens, cursor.position(), statement.tokens.size())) {
    Cursor action(statement.tokens, begin, end);
    const int line = action.line();
    // SQL Server's WITH CHECK or WITH NOCHECK before an action is passed over.
    if (action.is_word("WITH") && action.is_any_word({"CHECK", "NOCHECK"}, 1)) {
      action.advance();
      action.advance();
    }
    if (auto set_default = read_set_default(action)) {
      read.defaults.push_back(std::move(*set_default));
      continue;
    }
    // `lead` is where the key word stands: 3 in "ADD CONSTRAINT fk FOREIGN ...", 1 in "ADD PRIMARY
    // ...".
    const std::size_t lead = action.is_word("ADD") && action.is_word("CONSTRAINT", 1) ? 3 : 1;
    if (!action.is_word("ADD") ||
        !action.is_any_word({"PRIMARY", "FOREIGN", "UNIQUE", "CHECK"}, lead)) {
      // Actions that are not read are recorded by their leading words, for the skipped-statement
      // warning.
      if (std::string words = action_words(action); !words.empty()) {
        read.other_actions.push_back(std::move(words));
      }
      continue;
    }
    action.take_word("ADD");
    // `read_key_clause` reads the CONSTRAINT name itself, so only ADD is taken first.
    const auto key = read_key_clause(action);
    // A key that cannot be read here becomes a note rather than a fault, so the script is still
    // loaded.
    if (!key) {
      read.notes.push_back(line_prefix(line) + "could not read the key that ALTER TABLE " +
                           quote_text(*name) + " adds; skipped it");
    } else {
      read.keys.push_back(*key);
    }
  }
  return read;
}

}  // namespace corvane_standins::bridge
