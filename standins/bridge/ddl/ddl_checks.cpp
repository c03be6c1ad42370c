/*
 * Turns the tokens of a CHECK condition into CheckRule values. read_check keeps the condition's
 * text, splits it at top-level ANDs with and_parts, and hands each part to read_rule. read_rule
 * accepts a subject (a column or its length) compared with literals through IN, BETWEEN, = ANY or
 * a comparison operator, or a literal compared with a subject, in which case the operator is
 * flipped. Each reader takes a Cursor by reference and moves it past what it read, so a part
 * yields a rule only when its tokens are used up exactly. A part that fits no form is dropped
 * without affecting the others.
 */
#include "ddl/ddl_checks.hpp"

#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "ddl/ddl_clauses.hpp"
#include "ddl/ddl_cursor.hpp"

namespace corvane_standins::bridge {
namespace {

using Range = std::pair<std::size_t, std::size_t>;

// The parts of a condition joined by AND outside parentheses; the AND of a BETWEEN is kept.
// None when an OR outside parentheses joins them otherwise.
std::vector<Range> and_parts(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  // For example, "a > 0 AND b BETWEEN 1 AND 5" gives two ranges, "a > 0" and "b BETWEEN 1 AND 5".
  // An OR at depth 0 returns an empty list, so read_check keeps the text but makes no rule,
  // because an ORed part does not bind a column on its own.
  std::vector<Range> parts;
  int depth = 0;
  bool in_between = false;
  std::size_t start = begin;
  for (std::size_t i = begin; i < end; ++i) {
    const Cursor at(tokens, i, end);
    if (at.is_symbol('(')) ++depth;
    if (at.is_symbol(')')) --depth;
    if (depth != 0) continue;
    if (at.is_word("OR")) return {};
    if (at.is_word("BETWEEN")) in_between = true;
    if (!at.is_word("AND")) continue;
    if (in_between) {
      in_between = false;
      continue;
    }
    parts.emplace_back(start, i);
    start = i + 1;
  }
  parts.emplace_back(start, end);
  return parts;
}

// Parentheses around the whole range dropped.
Range unwrapped(const std::vector<Token>& tokens, Range range) {
  // Strips one pair at a time while the parenthesis at the start closes at the last token. "((a >
  // 0))" becomes "a > 0", but "(a) AND (b)" stays whole because its first parenthesis closes
  // early.
  while (range.second - range.first >= 2) {
    const Cursor at(tokens, range.first, range.second);
    if (at.closing_paren() != range.second - 1) break;
    ++range.first;
    --range.second;
  }
  return range;
}

// Loops so chained casts such as x::text::varchar are all passed, and stops at the first "::"
// whose type cannot be read.
void skip_casts(Cursor& cursor) {
  while (cursor.is_symbol(':') && cursor.is_symbol(':', 1)) {
    cursor.advance();
    cursor.advance();
    if (!read_type(cursor)) return;
  }
}

struct Subject {
  std::string column;
  bool of_length = false;
};

// A column, `length(column)` (also char_length, character_length, len), in parentheses and
// casts as needed.
std::optional<Subject> read_subject(Cursor& cursor) {
  // A parenthesized subject must fill its parentheses exactly. Casts after the closing parenthesis
  // are then passed, as in (status)::text.
  if (cursor.is_symbol('(')) {
    const auto close = cursor.closing_paren();
    if (!close) return std::nullopt;
    Cursor inside(cursor.tokens(), cursor.position() + 1, *close);
    auto subject = read_subject(inside);
    if (!subject || !inside.done()) return std::nullopt;
    cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
    skip_casts(cursor);
    return subject;
  }
  if (!cursor.is_name()) return std::nullopt;
  Subject subject;
  // length(x) must wrap a plain column. length(length(x)) fails the of_length check, and length(x
  // + 1) fails the done() check.
  if (cursor.is_any_word({"length", "char_length", "character_length", "len"}) &&
      cursor.is_symbol('(', 1)) {
    cursor.advance();
    const auto close = cursor.closing_paren();
    if (!close) return std::nullopt;
    Cursor inside(cursor.tokens(), cursor.position() + 1, *close);
    auto column = read_subject(inside);
    if (!column || column->of_length || !inside.done()) return std::nullopt;
    cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
    subject = {column->column, true};
  } else {
    // These words begin literals or expressions rather than columns. A name followed by '(' is a
    // function call and gives no subject.
    if (cursor.is_any_word({"NOT", "NULL", "TRUE", "FALSE", "ARRAY"})) return std::nullopt;
    const auto name = read_name(cursor);
    if (!name || cursor.is_symbol('(')) return std::nullopt;
    subject.column = *name;
  }
  skip_casts(cursor);
  return subject;
}

struct Literal {
  std::string text;  // numbers as written, strings without their quotes
  bool number = false;
};

// Copies from after the first quote up to the last character, so any prefix before the quote is
// skipped, and doubled quotes are collapsed: 'it''s' gives it's.
std::string unquoted_string(std::string_view written) {
  std::string text;
  const std::size_t open = written.find('\'');
  for (std::size_t i = open + 1; i + 1 < written.size(); ++i) {
    text += written[i];
    if (written[i] == '\'') ++i;
  }
  return text;
}

std::optional<Literal> read_literal(Cursor& cursor) {
  if (cursor.is_symbol('(')) {
    const auto close = cursor.closing_paren();
    if (!close) return std::nullopt;
    Cursor inside(cursor.tokens(), cursor.position() + 1, *close);
    auto literal = read_literal(inside);
    if (!literal || !inside.done()) return std::nullopt;
    cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
    skip_casts(cursor);
    return literal;
  }
  // Only '-' is kept, which leaves text that from_chars accepts. A sign before a string makes it
  // no literal.
  std::string sign;
  if (cursor.is_symbol('-') || cursor.is_symbol('+')) {
    if (cursor.is_symbol('-')) sign = "-";
    cursor.advance();
  }
  const Token* token = cursor.peek();
  if (token == nullptr) return std::nullopt;
  Literal literal;
  if (token->kind == TokenKind::Number) {
    literal = {sign + token->text, true};
  } else if (token->kind == TokenKind::String && sign.empty()) {
    literal = {unquoted_string(token->text), false};
  } else {
    return std::nullopt;
  }
  cursor.advance();
  skip_casts(cursor);
  return literal;
}

std::optional<double> number_of(const Literal& literal) {
  if (!literal.number) return std::nullopt;
  double value = 0;
  const char* first = literal.text.data();
  const char* last = first + literal.text.size();
  // The whole text must parse: "1e3" gives 1000, while text with trailing characters gives
  // nullopt, so such a literal bounds nothing.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last) return std::nullopt;
  return value;
}

// "(a, b)" or "ARRAY[a, b]", with parentheses and casts around; nullopt unless every item is
// a literal.
std::optional<std::vector<std::string>> read_list(Cursor& cursor) {
  std::vector<std::string> items;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t after = 0;
  // For ARRAY[...], the items run from after '[' to the ']' that skip_group passes, and `after` is
  // the first token beyond it.
  if (cursor.take_word("ARRAY")) {
    if (!cursor.is_symbol('[')) return std::nullopt;
    begin = cursor.position() + 1;
    Cursor past = cursor;
    if (!skip_group(past)) return std::nullopt;
    end = past.position() - 1;
    after = past.position();
  } else if (cursor.is_symbol('(')) {
    const auto close = cursor.closing_paren();
    if (!close) return std::nullopt;
    Cursor inside(cursor.tokens(), cursor.position() + 1, *close);
    // A parenthesized ARRAY or inner list, as in (ARRAY['a', 'b'])::text[], is read recursively
    // and must fill the parentheses.
    if (inside.is_word("ARRAY") || inside.is_symbol('(')) {
      auto list = read_list(inside);
      if (!list) return std::nullopt;
      skip_casts(inside);
      if (!inside.done()) return std::nullopt;
      cursor = Cursor(cursor.tokens(), *close + 1, cursor.end());
      skip_casts(cursor);
      return list;
    }
    begin = cursor.position() + 1;
    end = *close;
    after = *close + 1;
  } else {
    return std::nullopt;
  }
  // Every item must be a single literal. One column or expression among them drops the whole list.
  for (const auto& [item_begin, item_end] : split_at_commas(cursor.tokens(), begin, end)) {
    Cursor item(cursor.tokens(), item_begin, item_end);
    const auto literal = read_literal(item);
    if (!literal || !item.done()) return std::nullopt;
    items.push_back(literal->text);
  }
  cursor = Cursor(cursor.tokens(), after, cursor.end());
  skip_casts(cursor);
  return items;
}

// "<", "<=", ">", ">=", "=", "<>", "!=": the symbols at the cursor.
std::string read_operator(Cursor& cursor) {
  // Takes at most two symbol tokens, so "<" then ">" makes "<>". comparison gives no rule for "<>"
  // or "!=", since it handles only =, <, <=, > and >=.
  std::string op;
  while (op.size() < 2 && (cursor.is_symbol('<') || cursor.is_symbol('>') ||
                           cursor.is_symbol('=') || cursor.is_symbol('!'))) {
    op += cursor.peek()->text;
    cursor.advance();
  }
  return op;
}

// Used when the literal is written first: "0 < price" is read as "price > 0".
std::string flipped(const std::string& op) {
  if (op == "<") return ">";
  if (op == ">") return "<";
  if (op == "<=") return ">=";
  if (op == ">=") return "<=";
  return op;
}

CheckRule one_of(const Subject& subject, std::vector<std::string> allowed) {
  CheckRule rule;
  rule.kind = CheckRule::Kind::OneOf;
  rule.column = subject.column;
  rule.of_length = subject.of_length;
  rule.allowed = std::move(allowed);
  return rule;
}

std::optional<CheckRule> comparison(const Subject& subject, const std::string& op,
                                    const Literal& literal) {
  CheckRule rule;
  rule.column = subject.column;
  rule.of_length = subject.of_length;
  const auto number = number_of(literal);
  // A non-numeric '=' names one allowed value, so status = 'open' gives OneOf {open}. A numeric
  // '=' gives equal low and high bounds.
  if (op == "=" && !number) {
    rule.kind = CheckRule::Kind::OneOf;
    rule.allowed = {literal.text};
    return rule;
  }
  if (!number) return std::nullopt;
  if (op == "=") {
    rule.low = rule.high = number;
  } else if (op == ">" || op == ">=") {
    rule.low = number;
    rule.low_inclusive = op == ">=";
  } else if (op == "<" || op == "<=") {
    rule.high = number;
    rule.high_inclusive = op == "<=";
  } else {
    return std::nullopt;
  }
  return rule;
}

std::optional<CheckRule> read_rule(const std::vector<Token>& tokens, Range range) {
  range = unwrapped(tokens, range);
  Cursor cursor(tokens, range.first, range.second);
  std::optional<CheckRule> rule;
  if (const auto subject = read_subject(cursor)) {
    if (cursor.take_word("IN")) {
      if (auto list = read_list(cursor)) {
        rule = one_of(*subject, std::move(*list));
      }
    } else if (cursor.take_word("BETWEEN")) {
      const auto low = read_literal(cursor);
      // Both bounds must be numbers, so BETWEEN 'a' AND 'z' gives no rule.
      const auto high = cursor.take_word("AND") ? read_literal(cursor) : std::nullopt;
      if (low && high && number_of(*low) && number_of(*high)) {
        // Built through one_of to fill the subject fields, then turned into a Range with an empty
        // allowed list.
        rule = one_of(*subject, {});
        rule->kind = CheckRule::Kind::Range;
        rule->low = number_of(*low);
        rule->high = number_of(*high);
      }
    } else if (const std::string op = read_operator(cursor); !op.empty()) {
      // = ANY(ARRAY[...]) is treated like IN.
      if (op == "=" && cursor.take_word("ANY")) {
        if (auto list = read_list(cursor)) {
          rule = one_of(*subject, std::move(*list));
        }
      } else if (const auto literal = read_literal(cursor)) {
        rule = comparison(*subject, op, *literal);
      }
    }
  } else if (const auto literal = read_literal(cursor)) {
    const std::string op = read_operator(cursor);
    if (const auto subject = read_subject(cursor); subject && !op.empty()) {
      rule = comparison(*subject, flipped(op), *literal);
    }
  }
  // Any token left over, such as a trailing COLLATE, voids the rule even when a form matched.
  if (!cursor.done()) return std::nullopt;
  return rule;
}

}  // namespace

CheckConstraint read_check(const std::vector<Token>& tokens, std::size_t begin, std::size_t end) {
  CheckConstraint check;
  // The rendered text is kept even when no part gives a rule.
  const Range whole = unwrapped(tokens, {begin, end});
  check.expression = render(tokens, whole.first, whole.second);
  for (const Range& part : and_parts(tokens, whole.first, whole.second)) {
    if (auto rule = read_rule(tokens, part)) check.rules.push_back(std::move(*rule));
  }
  return check;
}

}  // namespace corvane_standins::bridge
