#pragma once
// The forms of connection string that a connection accepts, and the pairs of the key=value
// form for the code that connects. Nothing here writes any part of a string anywhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/provider.hpp"

namespace corvane_standins::bridge {

// key=value pairs separated by ";" (keys not empty; a value may be quoted with ' or " to hold
// a ";"), or a URL scheme://... whose scheme fits the provider; for SQLite also a file path
// ending in .db, .sqlite or .sqlite3. No control characters anywhere.
bool connection_string_well_formed(std::string_view text, Provider provider);

// Whether the text has the URL form (scheme://...), whatever its scheme.
bool connection_string_is_url(std::string_view text);

struct ConnectionPair {
  std::string key;    // blanks around it dropped
  std::string value;  // without its quotes (a doubled quote made one) or the blanks around it
};

// The pairs of a key=value list as `connection_string_well_formed` accepts it, in their order;
// nullopt when the text is not one.
std::optional<std::vector<ConnectionPair>> connection_pairs(std::string_view text);

// The message for a malformed string: the accepted forms, nothing taken from the string.
std::string connection_string_help(Provider provider);

}  // namespace corvane_standins::bridge
