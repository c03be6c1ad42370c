/*
 * Each character is looked up in the table, and the first entry with a matching from wins. For
 * example, a table with '<' to "&lt;" turns "a<b" into "a&lt;b".
 */
#include "common/text_escape.hpp"

#include <algorithm>

namespace corvane_standins {

std::string replace_chars(std::string_view text, std::span<const Replacement> replacements) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto it =
        std::find_if(replacements.begin(), replacements.end(),
                     [c](const Replacement& replacement) { return replacement.from == c; });
    if (it != replacements.end()) {
      out += it->to;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace corvane_standins
