#pragma once
// A SQL script cut into batches of whole statements, so that a long script reaches the server
// in pieces it can parse one at a time. Statements end at a ";" outside strings ('...', the
// quote doubled inside), quoted names ("..."), and comments (-- to the line's end, /* */ nested),
// as the population's SQL writes them.
#include <cstddef>
#include <string_view>
#include <vector>

namespace corvane_standins::bridge {

// Each batch ends after a statement's ";" once it holds at least `least_bytes`, or at the end of
// the script; the batches together are the script. A batch of only blanks is left out.
std::vector<std::string_view> sql_batches(std::string_view script, std::size_t least_bytes);

}  // namespace corvane_standins::bridge
