/*
 * Splits a script into statements of tokens in one pass, with rules that depend on the provider:
 * MySQL adds # comments, backslash escapes in quotes, non-nesting block comments and "" as a
 * string; PostgreSQL adds backslash lines and "text []" bounds. step() looks at the character at
 * pos_, records where it begins, and hands off to a reader that consumes a whole token and calls
 * push, which stamps the token with that start. ";" and a GO line close the current statement.
 * Lines are counted by each reader that passes a newline, and columns are counted lazily in
 * characters. The first problem stops the run and is returned with the statements finished before
 * it.
 */
#include "ddl/ddl_lexer.hpp"

#include <cctype>

namespace corvane_standins::bridge {

// Bytes are compared after tolower, so the lengths in bytes must match.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

ScriptProblem problem_at(int line, int column, std::string_view what) {
  return ScriptProblem{line, column,
                       "Line " + std::to_string(line) + ", column " + std::to_string(column) +
                           ": " + std::string(what)};
}

namespace {

bool is_word_start(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes from 0x80 up count as word characters, so UTF-8 letters stay inside a name.
  return std::isalpha(u) != 0 || c == '_' || c == '@' || u >= 0x80;
}

bool is_word_char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // "$" and "#" may continue a word; step lets "#" start one only outside MySQL.
  return std::isalnum(u) != 0 || c == '_' || c == '$' || c == '#' || c == '@' || u >= 0x80;
}

class Lexer {
 public:
  Lexer(std::string_view text, Provider provider)
      : text_(text),
        mysql_(provider == Provider::MySql),
        postgres_(provider == Provider::Postgres) {}

  LexedScript run() {
    while (pos_ < text_.size() && !result_.problem) step();
    if (!result_.problem) end_statement();
    return std::move(result_);
  }

 private:
  char at(std::size_t index) const { return index < text_.size() ? text_[index] : '\0'; }

  void step() {
    const char c = text_[pos_];
    start_line_ = line_;
    start_column_ = column_at(pos_);
    // line_start_ stays true until a token is pushed, so blanks and comments before it do not
    // clear it.
    if (c == '\n') {
      newline(pos_);
      ++pos_;
      line_start_ = true;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++pos_;
    } else if ((c == '-' && at(pos_ + 1) == '-') || (c == '#' && mysql_) ||
               (c == '\\' && postgres_ && line_start_)) {
      skip_line();
    } else if (c == '/' && at(pos_ + 1) == '*') {
      block_comment();
    } else if (c == ';') {
      ++pos_;
      end_statement();
    } else if (c == '\'') {
      // In MySQL backslashes escape within single and double quotes; backticks and brackets never
      // take them.
      quoted(TokenKind::String, '\'', mysql_, "string");
    } else if (c == '"') {
      quoted(TokenKind::Quoted, '"', mysql_, "quoted name");
    } else if (c == '`') {
      quoted(TokenKind::Quoted, '`', false, "quoted name");
    } else if (c == '[' && at(pos_ + 1) == ']' && postgres_ && after_word()) {
      // "text []": array bounds, which PostgreSQL lets stand apart from the type.
      push(TokenKind::Symbol, "[");
      push(TokenKind::Symbol, "]", 1);
      pos_ += 2;
    } else if (c == '[' && !right_after_name()) {
      quoted(TokenKind::Quoted, ']', false, "quoted name");
    } else if (c == '$' && !right_after_name() && dollar_string()) {
      // read whole by dollar_string
    } else if (is_word_start(c) || (c == '#' && !mysql_)) {
      word();
    } else if (std::isdigit(static_cast<unsigned char>(c)) != 0 ||
               (c == '.' && std::isdigit(static_cast<unsigned char>(at(pos_ + 1))) != 0)) {
      const std::size_t start = pos_;
      while (pos_ < text_.size() && (is_word_char(text_[pos_]) || text_[pos_] == '.')) ++pos_;
      push(TokenKind::Number, std::string(text_.substr(start, pos_ - start)));
    } else {
      push(TokenKind::Symbol, std::string(1, c));
      ++pos_;
    }
  }

  // Whether the character before the cursor ends a name or a bracket: "[" there is an array
  // subscript (int[], text[][]), "$" part of a name.
  bool right_after_name() const {
    if (pos_ == 0) return false;
    const char before = text_[pos_ - 1];
    return is_word_char(before) || before == ']' || before == ')';
  }

  bool after_word() const {
    return !current_.tokens.empty() && current_.tokens.back().kind == TokenKind::Word;
  }

  // A newline at `index` was passed.
  void newline(std::size_t index) {
    ++line_;
    line_offset_ = index + 1;
  }

  // 1-based, in characters, of `index` on the current line; counted on from the last call, so
  // that a long line is counted once.
  int column_at(std::size_t index) {
    // The cache restarts when the line changed since the last call (counted_ is before the line's
    // start) or when an earlier index is asked for.
    if (counted_ < line_offset_ || counted_ > index) {
      counted_ = line_offset_;
      counted_column_ = 1;
    }
    for (; counted_ < index; ++counted_) {
      // UTF-8 continuation bytes (10xxxxxx) add nothing: on a line "é x" the x, at byte 3, gets
      // column 3.
      counted_column_ += (static_cast<unsigned char>(text_[counted_]) & 0xc0) != 0x80 ? 1 : 0;
    }
    return counted_column_;
  }

  void skip_line() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
  }

  void block_comment() {
    int depth = 0;
    while (pos_ < text_.size()) {
      if (text_[pos_] == '/' && at(pos_ + 1) == '*' && (depth == 0 || !mysql_)) {
        ++depth;
        pos_ += 2;
      } else if (text_[pos_] == '*' && at(pos_ + 1) == '/') {
        pos_ += 2;
        if (--depth == 0) return;
      } else {
        if (text_[pos_] == '\n') newline(pos_);
        ++pos_;
      }
    }
    // fail reports the step's start, so the problem points at where the comment began.
    fail("unterminated block comment");
  }

  // A literal or name closed by `close`; the closing character doubled stands for itself.
  void quoted(TokenKind kind, char close, bool backslash_escapes, const char* what,
              std::string prefix = "") {
    const std::size_t start = pos_;
    // A quote followed at once by its closer, not doubled again, is an empty name; the check
    // applies only to names, so '' stays an empty string while """a" reads as the name "a with a
    // quote first.
    if (kind == TokenKind::Quoted && at(pos_ + 1) == close && at(pos_ + 2) != close) {
      empty_name(close);
      return;
    }
    std::string name;
    ++pos_;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') newline(pos_);
      // The escaped character is kept without its backslash; this changes only names, since
      // strings keep their written text.
      if (backslash_escapes && c == '\\' && pos_ + 1 < text_.size()) {
        if (text_[pos_ + 1] == '\n') newline(pos_ + 1);
        name += text_[pos_ + 1];
        pos_ += 2;
        continue;
      }
      if (c == close) {
        if (at(pos_ + 1) == close) {
          name += c;
          pos_ += 2;
          continue;
        }
        ++pos_;
        const std::string written = prefix + std::string(text_.substr(start, pos_ - start));
        // Strings keep their whole written form, quotes and any E prefix included; quoted names
        // keep only their unescaped content.
        push(kind, kind == TokenKind::String ? written : name);
        return;
      }
      name += c;
      ++pos_;
    }
    fail(std::string("unterminated ") + what);
  }

  // $tag$ ... $tag$ (PostgreSQL function bodies); false when "$" does not start one.
  bool dollar_string() {
    std::size_t end = pos_ + 1;
    // A digit after "$" means no tag, as in $1; otherwise word characters up to the next "$" form
    // the tag, so "$$" and "$body$" both qualify.
    if (end < text_.size() && !std::isdigit(static_cast<unsigned char>(text_[end]))) {
      while (end < text_.size() && is_word_char(text_[end]) && text_[end] != '$') ++end;
    }
    if (at(end) != '$') return false;
    const std::string_view tag = text_.substr(pos_, end - pos_ + 1);
    // The body ends at the next exact copy of the opening tag, delimiters included in the token.
    const std::size_t close = text_.find(tag, end + 1);
    if (close == std::string_view::npos) {
      fail("unterminated dollar-quoted string");
      // True even on failure, so step does not read the "$" again as a symbol; the problem then
      // stops run.
      return true;
    }
    const std::size_t after = close + tag.size();
    for (std::size_t i = pos_; i < after; ++i) {
      if (text_[i] == '\n') newline(i);
    }
    push(TokenKind::String, std::string(text_.substr(pos_, after - pos_)));
    pos_ = after;
    return true;
  }

  void word() {
    const std::size_t start = pos_;
    const bool first_on_line = line_start_;
    ++pos_;
    while (pos_ < text_.size() && is_word_char(text_[pos_])) ++pos_;
    const std::string_view text = text_.substr(start, pos_ - start);
    // E'...' is a string with backslash escapes for every provider, stored with its E.
    if (same_name(text, "E") && at(pos_) == '\'') {
      quoted(TokenKind::String, '\'', true, "string", std::string(text));
      return;
    }
    // GO ends a statement only as the first token of its line with nothing after it but blanks, a
    // count or a comment: "GO 5" does, "GO INT" is a word.
    if (first_on_line && same_name(text, "GO") && go_line_rest()) {
      skip_line();
      end_statement();
      return;
    }
    push(TokenKind::Word, std::string(text));
  }

  // After a "GO" that begins a line: only blanks, a repeat count or a comment before its end.
  bool go_line_rest() const {
    std::size_t i = pos_;
    while (i < text_.size() && text_[i] != '\n') {
      const char c = text_[i];
      if (c == '-' && at(i + 1) == '-') return true;
      if (std::isspace(static_cast<unsigned char>(c)) == 0 &&
          std::isdigit(static_cast<unsigned char>(c)) == 0) {
        return false;
      }
      ++i;
    }
    return true;
  }

  // A token that begins where the current step began (`shift` characters further on).
  void push(TokenKind kind, std::string text, int shift = 0) {
    // The statement's line is that of its first token.
    if (current_.tokens.empty()) current_.line = start_line_;
    current_.tokens.push_back(Token{kind, std::move(text), start_line_, start_column_ + shift});
    line_start_ = false;
  }

  void end_statement() {
    // Empty statements, as between ";;", are dropped.
    if (!current_.tokens.empty()) result_.statements.push_back(std::move(current_));
    current_ = Statement{};
  }

  // Databases refuse a quoted name without characters; MySQL reads "" as an empty string.
  void empty_name(char close) {
    // MySQL reads "" as an empty string, so it becomes a string token rather than a failure.
    if (close == '"' && mysql_) {
      push(TokenKind::String, "\"\"");
      pos_ += 2;
      return;
    }
    const std::string written{text_[pos_], close};
    fail("empty quoted name " + written + " (a name needs at least one character)");
  }

  // At the token the current step began.
  void fail(const std::string& what) {
    result_.problem = problem_at(start_line_, start_column_, what);
  }

  std::string_view text_;
  bool mysql_;
  bool postgres_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t line_offset_ = 0;  // where the current line begins
  std::size_t counted_ = 0;      // see column_at
  int counted_column_ = 1;
  int start_line_ = 1;  // of the current step's first character
  int start_column_ = 1;
  bool line_start_ = true;
  Statement current_;
  LexedScript result_;
};

}  // namespace

LexedScript split_statements(std::string_view script, Provider provider) {
  return Lexer(script, provider).run();
}

}  // namespace corvane_standins::bridge
