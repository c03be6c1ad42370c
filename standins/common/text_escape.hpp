#pragma once
// Escaping by table: each listed character becomes its replacement text.
#include <span>
#include <string>
#include <string_view>

namespace corvane_standins {

struct Replacement {
  char from;
  std::string_view to;
};

std::string replace_chars(std::string_view text, std::span<const Replacement> replacements);

}  // namespace corvane_standins
