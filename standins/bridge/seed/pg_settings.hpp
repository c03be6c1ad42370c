#pragma once
// A PostgreSQL connection string as libpq's keywords and values. A URL (postgresql://...) is
// handed to libpq whole, as the "dbname" that it expands; the key=value form takes libpq's
// own keywords and the usual .NET names (Host, Server, Port, Database, Username, User ID,
// Password, SSL Mode, Timeout, ...), without regard to case, blanks or "_". Errors quote no part
// of the string.
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"

namespace corvane_standins::bridge {

struct PgSetting {
  std::string keyword;  // libpq's: "host", "dbname", ...
  std::string value;
};

struct PgSettings {
  std::vector<PgSetting> settings;
  bool expand_dbname = false;  // "dbname" holds a URL for libpq to expand
};

// Seconds libpq waits for the server when the string does not say.
inline constexpr std::string_view kDefaultConnectSeconds = "10";

// Fails on a string in neither form or with a key that is not known.
Expected<PgSettings> pg_settings(std::string_view connection_string);

}  // namespace corvane_standins::bridge
