/*
 * Turns a lexed script into a `DdlResult` or a `DdlError` in two passes. The first pass names each
 * statement's kind from its leading keywords, refuses statements that do not start with a keyword
 * or have unbalanced parentheses, and cuts SQL Server run-on CREATE TABLE and ALTER TABLE
 * statements into parts. The second pass reads each CREATE TABLE into a draft and each ALTER TABLE
 * into pending keys and defaults, and counts every other kind as skipped. Any problem, the lexer's
 * included, fails the whole parse and names the earliest one; otherwise the drafts, keys and
 * defaults go to `join_keys`.
 */
#include "ddl/ddl_parser.hpp"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_set>

#include "core/text_quote.hpp"
#include "ddl/ddl_cursor.hpp"
#include "ddl/ddl_join.hpp"
#include "ddl/ddl_lexer.hpp"
#include "ddl/ddl_statements.hpp"

namespace corvane_standins::bridge {
namespace {

std::string line_prefix(int line) { return "Line " + std::to_string(line) + ": "; }

// Only words of letters and underscores, at most 30 characters, count as keywords: "CREATE"
// passes, while "t1", a quoted name or a number does not.
bool plain_keyword(const Token& token) {
  if (token.kind != TokenKind::Word || token.text.size() > 30) return false;
  return std::all_of(token.text.begin(), token.text.end(), [](char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
  });
}

// "CREATE TABLE", "CREATE INDEX", "ALTER TABLE", "COMMENT ON", "INSERT", ...; "" when the
// statement does not begin with a keyword.
std::string statement_kind(const Statement& statement) {
  Cursor cursor(statement.tokens);
  // Consumes a token only when it is a plain keyword; otherwise it returns "" and leaves the
  // cursor where it is.
  const auto next_keyword = [&cursor]() -> std::string {
    if (cursor.done() || !plain_keyword(*cursor.peek())) return "";
    std::string word = upper(cursor.peek()->text);
    cursor.advance();
    return word;
  };
  const std::string first = next_keyword();
  if (first == "CREATE") {
    // Modifiers between CREATE and the object word are passed over, so "CREATE OR REPLACE UNIQUE
    // INDEX" gives "CREATE INDEX".
    while (cursor.is_any_word({"OR", "REPLACE", "UNIQUE", "CLUSTERED", "NONCLUSTERED", "GLOBAL",
                               "LOCAL", "TEMPORARY", "TEMP", "UNLOGGED"})) {
      cursor.advance();
    }
    std::string object = next_keyword();
    // These objects take a second word: "CREATE MATERIALIZED VIEW" keeps all three words.
    if (object == "MATERIALIZED" || object == "VIRTUAL" || object == "FOREIGN") {
      object += " " + next_keyword();
    }
    return object.empty() ? first : first + " " + object;
  }
  // COMMENT takes an object only when ON follows it; `next_keyword` then returns "ON" itself, so
  // the kind is "COMMENT ON".
  if (first == "ALTER" || first == "DROP" || (first == "COMMENT" && cursor.is_word("ON"))) {
    const std::string object = next_keyword();
    return object.empty() ? first : first + " " + object;
  }
  return first;
}

// SQL Server also runs statements together without ";" or GO: in a CREATE TABLE or ALTER
// TABLE statement, a CREATE TABLE or ALTER TABLE outside parentheses begins the next one.
std::vector<Statement> split_run_on(const Statement& statement, const std::string& kind) {
  // Every other kind comes back whole, as a single part.
  if (kind != "CREATE TABLE" && kind != "ALTER TABLE") return {statement};
  std::vector<Statement> parts;
  const std::vector<Token>& tokens = statement.tokens;
  const auto cut = [&](std::size_t begin, std::size_t end) {
    const auto first = tokens.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto last = tokens.begin() + static_cast<std::ptrdiff_t>(end);
    parts.push_back(Statement{tokens[begin].line, std::vector<Token>(first, last)});
  };
  std::size_t start = 0;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    Cursor at(tokens, i, tokens.size());
    // `i > start` keeps the statement's own leading CREATE TABLE from cutting an empty part, and
    // `depth == 0` ignores the words inside a column list. For example, "CREATE TABLE a (x int)
    // ALTER TABLE a ADD ..." gives two parts, the second taking the line of its ALTER token.
    if (i > start && depth == 0 && at.is_any_word({"CREATE", "ALTER"}) && at.is_word("TABLE", 1)) {
      cut(start, i);
      start = i;
    }
    // Depth changes after the cut check. The caller has already refused unbalanced parentheses, so
    // depth never drops below zero here.
    if (at.is_symbol('(')) ++depth;
    if (at.is_symbol(')')) --depth;
  }
  cut(start, tokens.size());
  return parts;
}

// One entry per statement kind; `first_line` is the line of the first statement of that kind.
struct Skipped {
  std::string kind;
  int count = 0;
  int first_line = 0;
  std::vector<std::string> actions;  // ALTER TABLE: what the skipped statements do, in order
};

// Finds the entry for `kind` or appends a new one that keeps `line`, then merges `actions` without
// duplicates, in first-seen order.
void count_skipped(std::vector<Skipped>& skipped, const std::string& kind, int line,
                   const std::vector<std::string>& actions = {}) {
  auto entry = std::find_if(skipped.begin(), skipped.end(),
                            [&kind](const Skipped& s) { return s.kind == kind; });
  if (entry == skipped.end()) {
    skipped.push_back(Skipped{kind, 0, line, {}});
    entry = std::prev(skipped.end());
  }
  ++entry->count;
  for (const auto& action : actions) {
    if (std::find(entry->actions.begin(), entry->actions.end(), action) == entry->actions.end()) {
      entry->actions.push_back(action);
    }
  }
}

// "Skipped 3 CREATE INDEX statements (first on line 7)"; skipped ALTER TABLE statements say
// that they add no key and what they do instead.
std::string skipped_text(const Skipped& entry) {
  const bool one = entry.count == 1;
  std::string text = "Skipped " + std::to_string(entry.count) + " " + entry.kind +
                     (one ? " statement" : " statements");
  std::string where = (one ? "line " : "first on line ") + std::to_string(entry.first_line);
  if (entry.kind == "ALTER TABLE") {
    text += one ? " that adds no key" : " that add no key";
    std::string actions;
    for (const auto& action : entry.actions) actions += (actions.empty() ? "" : ", ") + action;
    if (!actions.empty()) where = actions + "; " + where;
  }
  return text + " (" + where + ")";
}

// Tables in the provider's default schema are named without it.
std::string kept_schema(const std::string& schema, Provider provider) {
  // MySQL has no default schema here, so its schema is always kept. For SQLite both "main" and
  // "temp" are dropped.
  const bool default_schema = [&] {
    switch (provider) {
      case Provider::Postgres:
        return same_name(schema, "public");
      case Provider::SqlServer:
        return same_name(schema, "dbo");
      case Provider::Sqlite:
        return same_name(schema, "main") || same_name(schema, "temp");
      case Provider::MySql:
        break;
    }
    return false;
  }();
  return default_schema ? "" : schema;
}

// Only foreign keys change. The target is qualified in the same way `name_table` qualifies table
// names, so the two can be matched.
void name_foreign_key(KeyClause& key, Provider provider) {
  if (key.kind != KeyClause::Kind::Foreign) return;
  key.target_schema = kept_schema(key.target_schema, provider);
  key.target = qualified_table_name(key.target_schema, key.target);
}

// The table's name with its schema, the sequences of its serial and identity columns, and the
// names of the tables its keys refer to.
void name_table(TableDraft& draft, Provider provider) {
  Table& table = draft.table;
  table.schema = kept_schema(table.schema, provider);
  table.name = qualified_table_name(table.schema, table.local_name);
  // Only serial and identity columns get a sequence, named from the stored table and column names
  // and qualified with the kept schema.
  for (Column& column : table.columns) {
    if (column.auto_value != AutoValue::Serial && column.auto_value != AutoValue::Identity &&
        column.auto_value != AutoValue::IdentityAlways) {
      continue;
    }
    column.sequence = qualified_table_name(
        table.schema, serial_sequence_name(stored_name(table.local_name, table.quoted_name),
                                           stored_name(column.name, column.quoted_name)));
  }
  for (auto& key : draft.keys) name_foreign_key(key, provider);
}

}  // namespace

Expected<DdlResult, DdlError> parse_ddl(std::string_view script, Provider provider) {
  const LexedScript lexed = split_statements(script, provider);
  std::vector<TableDraft> drafts;
  // Duplicate definitions are found by comparing folded names, so a second spelling of the same
  // table counts as a repeat.
  std::unordered_set<std::string> defined;  // table names, folded
  std::vector<PendingKey> altered;
  std::vector<PendingDefault> defaults;
  std::vector<ScriptProblem> problems;
  std::vector<ScriptProblem> unread;  // valid tables that are not read
  std::vector<std::string> notes;
  std::vector<Skipped> skipped;
  std::vector<Statement> statements;
  for (const auto& statement : lexed.statements) {
    const std::string kind = statement_kind(statement);
    // For example, a statement that begins with a name or a number is refused here, and the
    // message shows its first token.
    if (kind.empty()) {
      problems.push_back(problem_at(statement.tokens.front(),
                                    "unexpected " + quote_text(render(statement.tokens, 0, 1), 40) +
                                        " where a statement should begin"));
      continue;
    }
    if (auto problem = unbalanced_parenthesis(statement.tokens)) {
      // A table's own reader names the table.
      if (kind == "CREATE TABLE") problem = read_create_table(statement).problem.value_or(*problem);
      problems.push_back(std::move(*problem));
      continue;
    }
    for (auto& part : split_run_on(statement, kind)) statements.push_back(std::move(part));
  }
  for (const auto& statement : statements) {
    // The kind is worked out again because the parts of a run-on statement can differ from the
    // statement they were cut from.
    const std::string kind = statement_kind(statement);
    if (kind == "CREATE TABLE") {
      CreateTableRead read = read_create_table(statement);
      notes.insert(notes.end(), read.notes.begin(), read.notes.end());
      // Valid tables that are not read (AS SELECT, PARTITION OF, LIKE, ...) become notes rather
      // than faults. They fail the parse only when no table is read at all.
      if (read.problem && read.unread) {
        unread.push_back(*read.problem);
        notes.push_back(read.problem->message + "; skipped");
      } else if (read.problem) {
        problems.push_back(*read.problem);
      } else {
        name_table(*read.draft, provider);
        // When a name repeats, the first definition is kept and the later one becomes a note.
        if (!defined.insert(folded(read.draft->table.name)).second) {
          notes.push_back(line_prefix(statement.line) + "table " +
                          quote_text(read.draft->table.name) +
                          " is defined again; skipped this definition");
        } else {
          drafts.push_back(std::move(*read.draft));
        }
      }
    } else if (kind == "ALTER TABLE") {
      const auto read = read_alter_table(statement);
      // An ALTER TABLE counts as read only when it yields keys, defaults or notes. Otherwise it is
      // skipped together with its other actions; one whose table name cannot be read is skipped
      // with no actions.
      if (read && (!read->keys.empty() || !read->defaults.empty() || !read->notes.empty())) {
        const std::string table =
            qualified_table_name(kept_schema(read->schema, provider), read->table);
        for (auto key : read->keys) {
          name_foreign_key(key, provider);
          altered.push_back(PendingKey{table, std::move(key)});
        }
        for (const auto& value : read->defaults) defaults.push_back(PendingDefault{table, value});
        notes.insert(notes.end(), read->notes.begin(), read->notes.end());
      } else {
        count_skipped(skipped, kind, statement.line,
                      read ? read->other_actions : std::vector<std::string>{});
      }
    } else {
      count_skipped(skipped, kind, statement.line);
    }
  }
  // The lexer's problem is added last, but it still takes part in the search for the earliest
  // problem.
  if (lexed.problem) problems.push_back(*lexed.problem);

  // Nothing is loaded from a script with a fault: the first one in the script is named.
  if (!problems.empty()) {
    // Problems are ordered by line, then column. For example, problems at (5,3) and (2,9) report
    // the one at (2,9), with " (and 1 more problem)" added.
    const auto first = std::min_element(
        problems.begin(), problems.end(), [](const ScriptProblem& a, const ScriptProblem& b) {
          return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    std::string message = first->message;
    if (problems.size() > 1) {
      const std::size_t more = problems.size() - 1;
      message +=
          " (and " + std::to_string(more) + (more == 1 ? " more problem)" : " more problems)");
    }
    return DdlError{first->line, first->column, message};
  }
  if (drafts.empty() && !unread.empty()) {
    return DdlError{unread.front().line, unread.front().column, unread.front().message};
  }
  if (drafts.empty()) return DdlError{0, 0, "No CREATE TABLE statement found in the script"};

  DdlResult result;
  result.schema = join_keys(std::move(drafts), altered, defaults, notes);
  result.warnings = std::move(notes);
  // The warnings list notes first, then one line per skipped kind, in the order each kind first
  // appeared.
  for (const auto& entry : skipped) result.warnings.push_back(skipped_text(entry));
  return result;
}

}  // namespace corvane_standins::bridge
