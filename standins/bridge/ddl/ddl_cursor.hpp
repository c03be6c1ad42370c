#pragma once
// Reading helpers over the tokens of one statement, or of a part of it.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ddl/ddl_lexer.hpp"

namespace corvane_standins::bridge {

class Cursor {
 public:
  Cursor(const std::vector<Token>& tokens, std::size_t begin, std::size_t end)
      : tokens_(&tokens), pos_(begin), end_(end) {}
  explicit Cursor(const std::vector<Token>& tokens) : Cursor(tokens, 0, tokens.size()) {}

  bool done() const { return pos_ >= end_; }
  std::size_t position() const { return pos_; }
  std::size_t end() const { return end_; }
  const std::vector<Token>& tokens() const { return *tokens_; }
  // nullptr past the end.
  const Token* peek(std::size_t ahead = 0) const;
  int line() const;  // of the next token, else of the one after the range, else the last
  // The token line() tells of; the statement must have one.
  const Token& place() const;

  // An unquoted word equal to `keyword` without regard to case.
  bool is_word(std::string_view keyword, std::size_t ahead = 0) const;
  bool is_any_word(std::initializer_list<std::string_view> keywords, std::size_t ahead = 0) const;
  bool is_symbol(char symbol, std::size_t ahead = 0) const;
  bool is_name(std::size_t ahead = 0) const;  // a word or a quoted name

  bool take_word(std::string_view keyword);
  bool take_symbol(char symbol);
  void advance() { ++pos_; }
  // At "(": past its ")" (or to the end when it has none); else past one token.
  void skip_item();

  // The index of the ")" that closes the "(" at the cursor, or nullopt.
  std::optional<std::size_t> closing_paren() const;

 private:
  const std::vector<Token>* tokens_;
  std::size_t pos_;
  std::size_t end_;
};

std::string folded(std::string_view text);  // ASCII lower case, for lookups
std::string upper(std::string_view text);

// A name, optionally qualified ("public"."x", [dbo].[x], db.schema.x): its last part.
std::optional<std::string> read_name(Cursor& cursor);

struct QualifiedName {
  std::string schema;  // "" when not written
  std::string name;
  bool quoted = false;         // `name` was written in quotes
  bool quoted_schema = false;  // `schema` was
};

// A table's name, optionally qualified: its schema (the part before the last) and its own name.
std::optional<QualifiedName> read_qualified_name(Cursor& cursor);

// The name PostgreSQL keeps for a name as written: folded to lower case unless quoted.
std::string stored_name(std::string_view name, bool quoted);

// "(a, b DESC, c(10))": the names that begin the items; nullopt unless the cursor is at a "("
// whose items all begin with a name.
std::optional<std::vector<std::string>> read_column_list(Cursor& cursor);

// The ranges between the commas that are not inside parentheses, from `begin` to `end`.
std::vector<std::pair<std::size_t, std::size_t>> split_at_commas(const std::vector<Token>& tokens,
                                                                 std::size_t begin,
                                                                 std::size_t end);

// The tokens joined as SQL text: "VARCHAR(100)", "NUMERIC(10,2)", "timestamp with time zone",
// "x <> -1".
std::string render(const std::vector<Token>& tokens, std::size_t begin, std::size_t end);

}  // namespace corvane_standins::bridge
