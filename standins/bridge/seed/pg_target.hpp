#pragma once
// What the seed routes read of a PostgreSQL target and remove from it again, through libpq.
// Messages are stripped of the connection's settings (pg_connection.hpp).
#include <cstddef>
#include <string>
#include <vector>

#include "common/expected.hpp"
#include "seed/cleanup_script.hpp"
#include "seed/pg_connection.hpp"
#include "seed/pg_settings.hpp"

namespace corvane_standins::bridge {

// The base tables the target holds, read in a read-only transaction from information_schema:
// "table" in the "public" schema, else "schema.table".
Expected<std::vector<std::string>, PgError> target_tables(const PgSettings& settings);

struct Removal {
  bool removed = false;            // committed: every table gave up the rows the seed wrote
  std::vector<std::size_t> found;  // per table of the script, the rows found
};

// Runs the script in one transaction, and commits only when each table's count is the rows the
// seed wrote into it; else rolls back, so that nothing is removed.
Expected<Removal, PgError> remove_seeded_rows(const PgSettings& settings,
                                              const CleanupScript& script);

}  // namespace corvane_standins::bridge
