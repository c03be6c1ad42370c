/*
 * Recursive readers that move a Cursor over DDL tokens for types, expressions, column options and
 * key options, checking only their shape and passing bracketed groups whole. Each returns false
 * when the tokens do not fit. read_default and read_column_option also fill a Column: nullability,
 * default text, how values are generated and a sequence name. read_expression reads operands with
 * read_operand and joins them with operators until a token that is no operator, so a default ends
 * where the next column option begins. read_suffixes reads casts through read_type, and skip_group
 * serves all of them for parentheses and brackets.
 */
#include "ddl/ddl_clauses.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_standins::bridge {
namespace {

// Words that carry on a type after its first: "double precision", "int unsigned",
// "interval day to second", "timestamp with time zone", "varchar(10) binary".
constexpr std::string_view kTypeWords[] = {
    "VARYING", "PRECISION", "CHARACTER", "CHAR",     "VARCHAR", "NCHAR",    "NVARCHAR", "INT",
    "INTEGER", "BIGINT",    "SMALLINT",  "TINYINT",  "BIG",     "UNSIGNED", "SIGNED",   "ZEROFILL",
    "WITH",    "WITHOUT",   "TIME",      "ZONE",     "LOCAL",   "BINARY",   "BYTE",     "ARRAY",
    "YEAR",    "MONTH",     "DAY",       "HOUR",     "MINUTE",  "SECOND",   "TO",       "TEXT",
    "LONG",    "RAW",       "VARBINARY", "NATIVE",   "DOUBLE",  "FLOAT",    "REAL",     "DECIMAL",
    "NUMERIC", "TIMESTAMP", "DATE",      "DATETIME", "LARGE",   "OBJECT",   "NATIONAL", "ASCII",
    "UNICODE", "BIT"};

// Operators of one word between two values.
constexpr std::string_view kWordOperators[] = {"AND", "OR", "LIKE", "ILIKE", "IN", "DIV", "MOD"};

// Only the first character of a symbol token is looked up, so any symbol starting with one of
// these counts as an operator.
constexpr std::string_view kOperatorSymbols = "+-*/%|&^<>=!~#?@";

bool is_any(const Cursor& cursor, std::span<const std::string_view> words) {
  for (const auto word : words) {
    if (cursor.is_word(word)) return true;
  }
  return false;
}

bool at_operator_symbol(const Cursor& cursor) {
  const Token* token = cursor.peek();
  return token != nullptr && token->kind == TokenKind::Symbol &&
         kOperatorSymbols.find(token->text[0]) != std::string_view::npos;
}

// Two ':' tokens in a row, as in x::int.
bool at_cast(const Cursor& cursor) { return cursor.is_symbol(':') && cursor.is_symbol(':', 1); }

// Array subscripts and "::type" casts after a value.
bool read_suffixes(Cursor& cursor) {
  // Loops so a[1][2]::text passes both subscripts and the cast, with skip_group passing one
  // bracket group each turn.
  for (;;) {
    if (cursor.is_symbol('[')) {
      if (!skip_group(cursor)) return false;
    } else if (at_cast(cursor)) {
      cursor.advance();
      cursor.advance();
      if (!read_type(cursor)) return false;
    } else {
      return true;
    }
  }
}

bool read_operand(Cursor& cursor) {
  // Prefix operators are taken first, so NOT a, -1 and ~mask each read as one operand.
  while (cursor.is_any_word({"NOT"}) ||
         (at_operator_symbol(cursor) && (cursor.is_symbol('-') || cursor.is_symbol('+') ||
                                         cursor.is_symbol('~') || cursor.is_symbol('!')))) {
    cursor.advance();
  }
  const Token* token = cursor.peek();
  if (token == nullptr) return false;
  if (cursor.is_symbol('(')) {
    if (!skip_group(cursor)) return false;
  } else if (cursor.is_word("CASE")) {
    while (!cursor.done() && !cursor.is_word("END")) cursor.skip_item();
    // CASE is skipped item by item up to the first END, and the operand fails without one.
    if (!cursor.take_word("END")) return false;
  } else if (cursor.is_word("NEXT") && cursor.is_word("VALUE", 1) && cursor.is_word("FOR", 2)) {
    // NEXT VALUE FOR seq is one operand: three words, then the sequence name.
    for (int i = 0; i < 3; ++i) cursor.advance();
    if (!read_name(cursor)) return false;
  } else if (token->kind == TokenKind::Number || token->kind == TokenKind::String) {
    cursor.advance();
  } else if (cursor.is_name()) {
    // A name, a qualified name, a call, or a typed literal (N'x', DATE '2024-01-01').
    read_name(cursor);
    // After a name, a string makes a typed literal such as N'x', and '(' makes a call whose
    // arguments are skipped.
    if (const Token* next = cursor.peek(); next != nullptr && next->kind == TokenKind::String) {
      cursor.advance();
    } else if (cursor.is_symbol('(')) {
      if (!skip_group(cursor)) return false;
    }
  } else {
    return false;
  }
  return read_suffixes(cursor);
}

// One word, name, string or number: the choice of an option.
bool take_value(Cursor& cursor) {
  // Any word, name, string or number counts; a symbol or the end does not.
  if (cursor.done() || cursor.peek()->kind == TokenKind::Symbol) return false;
  cursor.advance();
  return true;
}

// Options of one word, and the words after which one more token names a choice.
constexpr std::string_view kColumnFlags[] = {
    "AUTO_INCREMENT", "AUTOINCREMENT", "ROWGUIDCOL", "SPARSE",  "FILESTREAM", "VISIBLE",
    "INVISIBLE",      "PERSISTED",     "STORED",     "VIRTUAL", "ASC",        "DESC",
    "CLUSTERED",      "NONCLUSTERED",  "DEFERRABLE", "KEY",     "UNSIGNED",   "ZEROFILL",
    "BINARY",         "ASCII",         "UNICODE"};
// Each word here takes one more token as its choice, as in STORAGE DISK or INITIALLY DEFERRED.
constexpr std::string_view kColumnChoices[] = {"COLUMN_FORMAT", "STORAGE", "COMPRESSION", "SRID",
                                               "INITIALLY"};

// `nextval('name'[::regclass])` from `begin` to `end`: the sequence's name as written.
std::optional<std::string> nextval_sequence(const std::vector<Token>& tokens, std::size_t begin,
                                            std::size_t end) {
  // Matches only when the default starts with nextval( and a single-quoted string; what follows
  // the string is not checked. nextval('orders_seq'::regclass) gives orders_seq, with doubled
  // quotes collapsed.
  Cursor cursor(tokens, begin, end);
  if (!cursor.take_word("nextval") || !cursor.take_symbol('(')) return std::nullopt;
  const Token* name = cursor.peek();
  if (name == nullptr || name->kind != TokenKind::String || name->text.front() != '\'') {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 1; i + 1 < name->text.size(); ++i) {
    text += name->text[i];
    if (name->text[i] == '\'') ++i;
  }
  return text;
}

}  // namespace

bool read_default(Cursor& cursor, Column& column) {
  const std::size_t begin = cursor.position();
  if (!read_expression(cursor)) return false;
  // The rendered text is kept even for a sequence call, so both default_value and the sequence are
  // set.
  column.default_value = render(cursor.tokens(), begin, cursor.position());
  if (auto sequence = nextval_sequence(cursor.tokens(), begin, cursor.position())) {
    column.auto_value = AutoValue::Sequence;
    column.sequence = std::move(*sequence);
  }
  return true;
}

bool skip_group(Cursor& cursor) {
  // Parentheses are passed in one step through closing_paren; brackets are passed by counting
  // depth until the matching ']'. Either way, only one group is passed.
  if (cursor.is_symbol('(')) {
    const auto close = cursor.closing_paren();
    if (!close) return false;
    cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
    return true;
  }
  if (!cursor.is_symbol('[')) return false;
  int depth = 0;
  while (!cursor.done()) {
    if (cursor.is_symbol('[')) ++depth;
    // The ']' that brings the depth back to 0 ends the group and is passed too.
    if (cursor.is_symbol(']') && --depth == 0) {
      cursor.advance();
      return true;
    }
    cursor.skip_item();
  }
  return false;
}

bool read_type(Cursor& cursor) {
  if (!read_name(cursor)) return false;
  for (;;) {
    // After the name, groups and type words may come in any order, so numeric(10, 2), timestamp(3)
    // with time zone and int[] each read whole. CHARACTER followed by SET is left for
    // read_column_option.
    if (cursor.is_symbol('(') || cursor.is_symbol('[')) {
      if (!skip_group(cursor)) return false;
    } else if (is_any(cursor, kTypeWords) &&
               !(cursor.is_word("CHARACTER") && cursor.is_word("SET", 1))) {
      cursor.advance();
    } else {
      return true;
    }
  }
}

bool read_expression(Cursor& cursor) {
  if (!read_operand(cursor)) return false;
  for (;;) {
    // A run of symbol tokens is one operator, so "<" "=" or "|" "|" need no joining.
    if (at_operator_symbol(cursor)) {
      while (at_operator_symbol(cursor)) cursor.advance();
    } else if (is_any(cursor, kWordOperators)) {
      cursor.advance();
    } else if (cursor.is_word("IS")) {
      // IS and IS NOT then take the next operand.
      cursor.advance();
      cursor.take_word("NOT");
    } else if (cursor.is_word("AT") && cursor.is_word("TIME", 1) && cursor.is_word("ZONE", 2)) {
      for (int i = 0; i < 3; ++i) cursor.advance();
    } else {
      // Stops at the first token that is no operator. In DEFAULT 0 NOT NULL, the default ends
      // before NOT, which read_column_option reads next.
      return true;
    }
    if (!read_operand(cursor)) return false;
  }
}

// One option of a column after its type, not a key; false with the cursor on what it could
// not read.
bool read_column_option(Cursor& cursor, Column& column) {
  // Only the name is read; the constraint itself follows as another option.
  if (cursor.take_word("CONSTRAINT")) return read_name(cursor).has_value();
  if (cursor.take_word("NOT")) {
    if (cursor.take_word("NULL")) {
      column.nullable = false;
      return true;
    }
    if (cursor.take_word("FOR")) return cursor.take_word("REPLICATION");
    return cursor.take_word("DEFERRABLE") || cursor.take_word("ENFORCED");
  }
  if (cursor.take_word("NULL")) {
    column.nullable = true;
    return true;
  }
  if (cursor.take_word("DEFAULT")) return read_default(cursor, column);
  // The column CHECK's condition is passed over, not read into rules.
  if (cursor.take_word("CHECK")) return skip_group(cursor);
  if (cursor.take_word("IDENTITY")) {
    column.auto_value = AutoValue::Increment;
    // IDENTITY may carry a parenthesized seed and increment, which are skipped.
    return !cursor.is_symbol('(') || skip_group(cursor);
  }
  if (cursor.take_word("GENERATED")) {
    // GENERATED BY DEFAULT [ON NULL] AS IDENTITY gives Identity, and GENERATED [ALWAYS] AS
    // IDENTITY gives IdentityAlways. GENERATED ... AS (expression) gives Computed and requires the
    // parentheses.
    bool always = true;
    if (cursor.take_word("BY")) {
      if (!cursor.take_word("DEFAULT")) return false;
      if (cursor.take_word("ON") && !cursor.take_word("NULL")) return false;
      always = false;
    } else {
      cursor.take_word("ALWAYS");
    }
    if (!cursor.take_word("AS")) return false;
    if (cursor.take_word("IDENTITY")) {
      column.auto_value = always ? AutoValue::IdentityAlways : AutoValue::Identity;
      return !cursor.is_symbol('(') || skip_group(cursor);
    }
    column.auto_value = AutoValue::Computed;
    return skip_group(cursor);
  }
  if (cursor.take_word("AS")) {
    // AS without GENERATED takes an expression with no required parentheses. Words after it, such
    // as PERSISTED, are read as later options.
    column.auto_value = AutoValue::Computed;
    return read_expression(cursor);
  }
  if (cursor.take_word("ON")) {
    // ON UPDATE takes an expression; any other ON must be ON CONFLICT with one choice.
    if (cursor.take_word("UPDATE")) return read_expression(cursor);
    return cursor.take_word("CONFLICT") && take_value(cursor);
  }
  if (cursor.is_word("CHARACTER") && cursor.is_word("SET", 1)) {
    cursor.advance();
    cursor.advance();
    return take_value(cursor);
  }
  if (cursor.take_word("COLLATE") || cursor.take_word("COMMENT") || cursor.take_word("CHARSET")) {
    cursor.take_symbol('=');
    return take_value(cursor);
  }
  if (cursor.is_any_word({"MASKED", "ENCRYPTED"})) {
    cursor.advance();
    return cursor.take_word("WITH") && skip_group(cursor);
  }
  if (cursor.is_any_word({"ENGINE_ATTRIBUTE", "SECONDARY_ENGINE_ATTRIBUTE"})) {
    cursor.advance();
    cursor.take_symbol('=');
    // The attribute's value must be a string token.
    if (cursor.done() || cursor.peek()->kind != TokenKind::String) return false;
    cursor.advance();
    return true;
  }
  if (is_any(cursor, kColumnFlags)) {
    // Of the flags, only AUTO_INCREMENT and AUTOINCREMENT set anything on the column.
    if (cursor.is_any_word({"AUTO_INCREMENT", "AUTOINCREMENT"})) {
      column.auto_value = AutoValue::Increment;
    }
    cursor.advance();
    return true;
  }
  if (is_any(cursor, kColumnChoices)) {
    cursor.advance();
    return take_value(cursor);
  }
  return false;
}

// What may follow the columns of a key: index options, deferral, a filegroup.
bool read_key_options(Cursor& cursor) {
  // Runs to the cursor's end and returns true only when every token left reads as an option, so
  // the caller's cursor must end where the key ends.
  while (!cursor.done()) {
    // WITH or INCLUDE takes a group or an expression, as in WITH FILLFACTOR = 80.
    if (cursor.take_word("WITH") || cursor.take_word("INCLUDE")) {
      if (cursor.is_symbol('(')) {
        if (!skip_group(cursor)) return false;
      } else if (!read_expression(cursor)) {
        return false;
      }
    } else if (cursor.take_word("ON")) {
      // ON CONFLICT takes one name. Any other ON takes a name with an optional group after it.
      if (cursor.take_word("CONFLICT")) {
        if (!cursor.is_name()) return false;
        cursor.advance();
      } else if (!read_name(cursor)) {
        return false;
      } else if (cursor.is_symbol('(') && !skip_group(cursor)) {
        return false;
      }
    } else if (cursor.take_word("USING")) {
      // USING INDEX requires TABLESPACE and a name; USING alone takes one name.
      if (cursor.take_word("INDEX")) {
        if (!cursor.take_word("TABLESPACE") || !read_name(cursor)) return false;
      } else if (!read_name(cursor)) {
        return false;
      }
    } else if (cursor.take_word("NOT")) {
      if (!cursor.take_word("DEFERRABLE") && !cursor.take_word("ENFORCED") &&
          !cursor.take_word("VALID") &&
          !(cursor.take_word("FOR") && cursor.take_word("REPLICATION"))) {
        return false;
      }
    } else if (cursor.take_word("INITIALLY") || cursor.take_word("COMMENT") ||
               cursor.take_word("KEY_BLOCK_SIZE")) {
      // These take an optional '=' and one value, as in KEY_BLOCK_SIZE = 8.
      cursor.take_symbol('=');
      if (!take_value(cursor)) return false;
    } else if (cursor.is_any_word({"DEFERRABLE", "ENFORCED", "VISIBLE", "INVISIBLE", "CLUSTERED",
                                   "NONCLUSTERED"})) {
      cursor.advance();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace corvane_standins::bridge
