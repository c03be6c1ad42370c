#pragma once
// Writes SQL scripts into a PostgreSQL database through libpq, all in one transaction: committed
// when every statement succeeded, else rolled back so that nothing stays written. Messages
// never hold a value of the connection's settings (host, user, password, database, ...): what
// libpq or the server says is stripped of them, and libpq's notices are dropped.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "seed/pg_connection.hpp"
#include "seed/pg_settings.hpp"

namespace corvane_standins::bridge {

// Runs `scripts` in order; commits only when their INSERTs wrote `expected_rows` rows.
// Answers the rows written.
Expected<std::size_t, PgError> write_scripts(const PgSettings& settings,
                                             const std::vector<std::string_view>& scripts,
                                             std::size_t expected_rows);

}  // namespace corvane_standins::bridge
