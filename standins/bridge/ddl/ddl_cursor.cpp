/*
 * Implements the cursor that reads a statement's tokens between a start and an end index, and the
 * helpers built on it: plain and schema-qualified names, column lists, comma splitting and
 * rendering tokens back to text. A cursor keeps a pointer to the token vector, so that vector must
 * outlive it. The range's end bounds peek and every is_ and take_ test, but line() and place() may
 * still look at the token just past the end. closing_paren and split_at_commas track nesting by
 * counting only symbol tokens, so parentheses inside strings or quoted names never count.
 */
#include "ddl/ddl_cursor.hpp"

#include <cctype>

namespace corvane_standins::bridge {

const Token* Cursor::peek(std::size_t ahead) const {
  return pos_ + ahead < end_ ? &(*tokens_)[pos_ + ahead] : nullptr;
}

int Cursor::line() const {
  if (const Token* token = peek()) return token->line;
  // Past the end: the token that ends the range (a comma), else the last one.
  if (pos_ < tokens_->size()) return (*tokens_)[pos_].line;
  return tokens_->empty() ? 1 : tokens_->back().line;
}

const Token& Cursor::place() const {
  if (const Token* token = peek()) return *token;
  return pos_ < tokens_->size() ? (*tokens_)[pos_] : tokens_->back();
}

bool Cursor::is_word(std::string_view keyword, std::size_t ahead) const {
  const Token* token = peek(ahead);
  return token != nullptr && token->kind == TokenKind::Word && same_name(token->text, keyword);
}

bool Cursor::is_any_word(std::initializer_list<std::string_view> keywords,
                         std::size_t ahead) const {
  for (const auto keyword : keywords) {
    if (is_word(keyword, ahead)) return true;
  }
  return false;
}

bool Cursor::is_symbol(char symbol, std::size_t ahead) const {
  const Token* token = peek(ahead);
  // Only the first character is compared; the lexer pushes every symbol as a single character, so
  // this is the whole token.
  return token != nullptr && token->kind == TokenKind::Symbol && token->text[0] == symbol;
}

bool Cursor::is_name(std::size_t ahead) const {
  const Token* token = peek(ahead);
  return token != nullptr && (token->kind == TokenKind::Word || token->kind == TokenKind::Quoted);
}

bool Cursor::take_word(std::string_view keyword) {
  if (!is_word(keyword)) return false;
  ++pos_;
  return true;
}

bool Cursor::take_symbol(char symbol) {
  if (!is_symbol(symbol)) return false;
  ++pos_;
  return true;
}

void Cursor::skip_item() {
  // A "(" whose ")" lies inside the range jumps past that ")"; an unclosed one moves to the end,
  // leaving the cursor done().
  if (const auto close = closing_paren()) {
    pos_ = *close + 1;
  } else if (is_symbol('(')) {
    pos_ = end_;
  } else {
    ++pos_;
  }
}

std::optional<std::size_t> Cursor::closing_paren() const {
  if (!is_symbol('(')) return std::nullopt;
  // The "(" at the cursor raises depth to 1; for "( a ( b ) )" depth goes 1, 2, 1, 0 and the index
  // of the last ")" is returned. The scan stops at end_, so a ")" after the range never matches.
  int depth = 0;
  for (std::size_t i = pos_; i < end_; ++i) {
    const Token& token = (*tokens_)[i];
    if (token.kind != TokenKind::Symbol) continue;
    if (token.text == "(") ++depth;
    if (token.text == ")" && --depth == 0) return i;
  }
  return std::nullopt;
}

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string upper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::optional<std::string> read_name(Cursor& cursor) {
  if (!cursor.is_name()) return std::nullopt;
  std::string name = cursor.peek()->text;
  cursor.advance();
  // Only a "." that a name follows is taken, so "x." stops with the cursor on the "."; db.schema.x
  // gives "x".
  while (cursor.is_symbol('.') && cursor.is_name(1)) {
    cursor.advance();
    name = cursor.peek()->text;
    cursor.advance();
  }
  return name;
}

std::optional<QualifiedName> read_qualified_name(Cursor& cursor) {
  if (!cursor.is_name()) return std::nullopt;
  QualifiedName name;
  name.name = cursor.peek()->text;
  name.quoted = cursor.peek()->kind == TokenKind::Quoted;
  cursor.advance();
  // Each further part shifts the previous one into schema, so db.schema.x gives schema "schema"
  // and name "x", and "db" is dropped; the quoted flags shift with their parts.
  while (cursor.is_symbol('.') && cursor.is_name(1)) {
    cursor.advance();
    name.schema = std::move(name.name);
    name.quoted_schema = name.quoted;
    name.name = cursor.peek()->text;
    name.quoted = cursor.peek()->kind == TokenKind::Quoted;
    cursor.advance();
  }
  return name;
}

std::string stored_name(std::string_view name, bool quoted) {
  return quoted ? std::string(name) : folded(name);
}

std::optional<std::vector<std::string>> read_column_list(Cursor& cursor) {
  const auto close = cursor.closing_paren();
  if (!close) return std::nullopt;
  std::vector<std::string> names;
  // Only each item's first token is kept, so "b DESC" gives "b" and "c(10)" gives "c"; an empty
  // item, as in "(a,)", fails the whole list.
  for (const auto& [begin, end] : split_at_commas(cursor.tokens(), cursor.position() + 1, *close)) {
    Cursor item(cursor.tokens(), begin, end);
    if (!item.is_name()) return std::nullopt;
    names.push_back(item.peek()->text);
  }
  // "()" splits into no items and so gives nullopt.
  if (names.empty()) return std::nullopt;
  // The cursor is replaced so that it lands just after the ")" while keeping its end.
  cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
  return names;
}

std::vector<std::pair<std::size_t, std::size_t>> split_at_commas(const std::vector<Token>& tokens,
                                                                 std::size_t begin,
                                                                 std::size_t end) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  int depth = 0;
  std::size_t start = begin;
  for (std::size_t i = begin; i < end; ++i) {
    const Token& token = tokens[i];
    if (token.kind != TokenKind::Symbol) continue;
    if (token.text == "(") ++depth;
    if (token.text == ")") --depth;
    if (token.text == "," && depth == 0) {
      parts.emplace_back(start, i);
      start = i + 1;
    }
  }
  // The last piece is added when it holds tokens or when a comma was seen, so "a," gives two
  // ranges, the second empty, while an empty range gives none.
  if (start < end || !parts.empty()) parts.emplace_back(start, end);
  return parts;
}

namespace {

bool symbol_in(const Token& token, std::string_view symbols) {
  return token.kind == TokenKind::Symbol && symbols.find(token.text[0]) != std::string_view::npos;
}

}  // namespace

std::string render(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  std::string text;
  for (std::size_t i = begin; i < end; ++i) {
    const Token& token = tokens[i];
    // At the first token `before` is the token itself; the i > begin test below keeps that from
    // adding anything.
    const Token& before = tokens[i > begin ? i - 1 : i];
    // Operators written as one ("<>", ">=", "||") stay one.
    const bool one_operator = symbol_in(token, "<>=!|") && symbol_in(before, "<>=!|") &&
                              before.line == token.line && before.column + 1 == token.column;
    // No space goes before ( ) , . [ ] : or after ( , . [ :, so NUMERIC ( 10 , 2 ) renders as
    // "NUMERIC(10,2)" and x : : int as "x::int". Two operator characters join only when on the
    // same line in adjacent columns, so "< >" keeps its space while "<>" does not.
    if (i > begin && !one_operator && !symbol_in(token, "(),.[]:") && !symbol_in(before, "(,.[:")) {
      text += ' ';
    }
    text += token.text;
  }
  return text;
}

}  // namespace corvane_standins::bridge
