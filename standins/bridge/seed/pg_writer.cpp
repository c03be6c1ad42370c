#include "seed/pg_writer.hpp"

#include <charconv>
#include <optional>

#include "seed/sql_batches.hpp"

namespace corvane_standins::bridge {
namespace {

// Large enough that the round trips do not count, small enough for the server to parse at once.
constexpr std::size_t kBatchBytes = 1 << 20;

const std::string kRolledBack =
    "Seeding PostgreSQL failed, so nothing was written (the transaction was rolled back)";

PgError write_error(const std::string& reason) {
  return {PgError::Stage::Write, kRolledBack + (reason.empty() ? "." : ": " + reason + ".")};
}

std::size_t inserted_by(const PGresult* result) {
  const std::string_view status = PQcmdStatus(const_cast<PGresult*>(result));
  if (status.substr(0, 7) != "INSERT ") return 0;
  const std::string_view tuples = PQcmdTuples(const_cast<PGresult*>(result));
  std::size_t rows = 0;
  std::from_chars(tuples.data(), tuples.data() + tuples.size(), rows);
  return rows;
}

// Sends one batch and reads every result of it: the rows its INSERTs wrote, or the first
// failure.
Expected<std::size_t, std::string> run_batch(PGconn* connection, std::string_view batch) {
  const std::string text(batch);
  if (PQsendQuery(connection, text.c_str()) == 0) return pg_reason(PQerrorMessage(connection));
  std::size_t rows = 0;
  std::optional<std::string> failure;
  while (PGresult* raw = PQgetResult(connection)) {
    const PgResult result(raw, &PQclear);
    switch (PQresultStatus(raw)) {
      case PGRES_COMMAND_OK:
        rows += inserted_by(raw);
        break;
      case PGRES_TUPLES_OK:
      case PGRES_EMPTY_QUERY:
        break;
      case PGRES_COPY_IN:
        PQputCopyEnd(connection, "a seed copies no data");
        break;
      default:
        if (!failure) failure = pg_failure(raw);
        break;
    }
    if (PQstatus(connection) == CONNECTION_BAD) break;
  }
  if (failure) return *failure;
  return rows;
}

}  // namespace

Expected<std::size_t, PgError> write_scripts(const PgSettings& settings,
                                             const std::vector<std::string_view>& scripts,
                                             std::size_t expected_rows) {
  auto connection = pg_connect(settings);
  if (!connection) return connection.error();
  PGconn* db = connection.value().get();
  const PgSecrets secrets = pg_secrets(settings, db);
  if (!pg_command(db, "BEGIN", "BEGIN")) {
    return write_error(pg_stripped(pg_reason(PQerrorMessage(db)), secrets));
  }
  const auto rolled_back = [&](const std::string& reason) {
    pg_command(db, "ROLLBACK", "ROLLBACK");
    return write_error(pg_stripped(reason, secrets));
  };
  std::size_t written = 0;
  for (const auto script : scripts) {
    for (const auto batch : sql_batches(script, kBatchBytes)) {
      auto rows = run_batch(db, batch);
      if (!rows) return rolled_back(rows.error());
      written += rows.value();
      if (PQtransactionStatus(db) != PQTRANS_INTRANS) {
        return PgError{PgError::Stage::Write,
                       "Seeding PostgreSQL stopped: the population's SQL ended its own "
                       "transaction, so a part of it may have been written."};
      }
    }
  }
  if (written != expected_rows) {
    const std::string counts = "the SQL wrote " + std::to_string(written) +
                               " rows where the population holds " + std::to_string(expected_rows);
    return rolled_back(counts);
  }
  const PgResult committed(PQexec(db, "COMMIT"), &PQclear);
  if (!committed || PQresultStatus(committed.get()) != PGRES_COMMAND_OK ||
      std::string_view(PQcmdStatus(committed.get())) != "COMMIT") {
    const std::string reason = committed ? pg_failure(committed.get()) : "";
    return write_error(pg_stripped(reason, secrets));
  }
  return written;
}

}  // namespace corvane_standins::bridge
