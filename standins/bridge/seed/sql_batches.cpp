#include "seed/sql_batches.hpp"

namespace corvane_standins::bridge {
namespace {

bool blank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// The place after the string, quoted name or comment that begins at `i`, or `i` when none does.
std::size_t past_quoted(std::string_view script, std::size_t i) {
  const char c = script[i];
  if (c == '\'' || c == '"') {
    // A doubled quote reads as two quoted pieces side by side: the same end.
    const std::size_t close = script.find(c, i + 1);
    return close == std::string_view::npos ? script.size() : close + 1;
  }
  if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
    const std::size_t end = script.find('\n', i);
    return end == std::string_view::npos ? script.size() : end + 1;
  }
  if (c == '/' && i + 1 < script.size() && script[i + 1] == '*') {
    int depth = 0;
    std::size_t j = i;
    while (j + 1 < script.size()) {
      if (script[j] == '/' && script[j + 1] == '*') {
        ++depth;
        j += 2;
      } else if (script[j] == '*' && script[j + 1] == '/') {
        j += 2;
        if (--depth == 0) return j;
      } else {
        ++j;
      }
    }
    return script.size();
  }
  return i;
}

}  // namespace

std::vector<std::string_view> sql_batches(std::string_view script, std::size_t least_bytes) {
  std::vector<std::string_view> batches;
  std::size_t start = 0;
  const auto cut = [&](std::size_t end) {
    const std::string_view batch = script.substr(start, end - start);
    if (!blank(batch)) batches.push_back(batch);
    start = end;
  };
  std::size_t i = 0;
  while (i < script.size()) {
    const std::size_t past = past_quoted(script, i);
    if (past != i) {
      i = past;
      continue;
    }
    ++i;
    if (script[i - 1] == ';' && i - start >= least_bytes) cut(i);
  }
  cut(script.size());
  return batches;
}

}  // namespace corvane_standins::bridge
