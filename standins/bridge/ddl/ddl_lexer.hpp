#pragma once
// Splits a SQL script into statements of tokens: comments dropped, strings and quoted names
// kept whole, ";" and SQL Server "GO" lines ending a statement.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/provider.hpp"

namespace corvane_standins::bridge {

enum class TokenKind {
  Word,    // a name or keyword as written
  Quoted,  // "x", `x` or [x]; `text` is the name without its quotes
  String,  // a string literal as written, quotes included
  Number,
  Symbol,  // one character: ( ) , . = ...
};

struct Token {
  TokenKind kind = TokenKind::Word;
  std::string text;
  int line = 1;
  int column = 1;  // 1-based, in characters, of its first character
};

struct Statement {
  int line = 1;  // of the first token
  std::vector<Token> tokens;
};

struct ScriptProblem {
  int line = 1;
  int column = 1;
  std::string message;  // "Line 4, column 9: unterminated string"
};

// "Line {line}, column {column}: {what}".
ScriptProblem problem_at(int line, int column, std::string_view what);
inline ScriptProblem problem_at(const Token& token, std::string_view what) {
  return problem_at(token.line, token.column, what);
}

struct LexedScript {
  std::vector<Statement> statements;
  // An unterminated string, quoted name or comment, or an empty quoted name: the statement it
  // is in and everything after it are not in `statements`.
  std::optional<ScriptProblem> problem;
};

// MySQL strings take backslash escapes and "#" starts a comment there; the rest is the same for
// every provider. "[" right after a name is an array bracket, elsewhere it quotes a name (for
// PostgreSQL "[]" after a word is an array bracket too). A quoted name may not be empty; MySQL
// reads an empty "" as a string. For PostgreSQL a backslash that begins a line starts a psql
// command (\connect, \restrict), which runs to the end of the line.
LexedScript split_statements(std::string_view script, Provider provider);

// Whether two names are the same without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);

}  // namespace corvane_standins::bridge
