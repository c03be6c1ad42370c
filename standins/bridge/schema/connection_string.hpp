#pragma once
// The forms of connection string that a connection accepts, checked without reading any
// part of the string back out.
#include <string>
#include <string_view>

#include "schema/provider.hpp"

namespace corvane_standins::bridge {

// key=value pairs separated by ";" (keys not empty; a value may be quoted with ' or " to hold
// a ";"), or a URL scheme://... whose scheme fits the provider; for SQLite also a file path
// ending in .db, .sqlite or .sqlite3. No control characters anywhere.
bool connection_string_well_formed(std::string_view text, Provider provider);

// The message for a malformed string: the accepted forms, nothing taken from the string.
std::string connection_string_help(Provider provider);

}  // namespace corvane_standins::bridge
