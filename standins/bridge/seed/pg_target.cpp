#include "seed/pg_target.hpp"

#include <charconv>

#include "seed/sql_batches.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::size_t kBatchBytes = 1 << 20;

PgError failed(PGconn* db, const PgSecrets& secrets, const std::string& what,
               const PGresult* result) {
  const std::string reason =
      pg_stripped(result != nullptr ? pg_failure(result) : pg_reason(PQerrorMessage(db)), secrets);
  return {PgError::Stage::Write, what + (reason.empty() ? "." : ": " + reason + ".")};
}

}  // namespace

Expected<std::vector<std::string>, PgError> target_tables(const PgSettings& settings) {
  auto connection = pg_connect(settings);
  if (!connection) return connection.error();
  PGconn* db = connection.value().get();
  const PgSecrets secrets = pg_secrets(settings, db);
  const std::string what = "Could not read the PostgreSQL target's tables";
  if (!pg_command(db, "BEGIN TRANSACTION READ ONLY", "BEGIN")) {
    return failed(db, secrets, what, nullptr);
  }
  const PgResult result(PQexec(db,
                               "SELECT table_schema, table_name FROM information_schema.tables "
                               "WHERE table_type = 'BASE TABLE' "
                               "AND table_schema NOT IN ('pg_catalog', 'information_schema') "
                               "AND table_schema NOT LIKE 'pg\\_temp\\_%' "
                               "ORDER BY table_schema <> 'public', table_schema, table_name"),
                        &PQclear);
  if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
    return failed(db, secrets, what, result.get());
  }
  std::vector<std::string> names;
  for (int r = 0; r < PQntuples(result.get()); ++r) {
    const std::string schema = PQgetvalue(result.get(), r, 0);
    const std::string table = PQgetvalue(result.get(), r, 1);
    names.push_back(schema == "public" ? table : schema + "." + table);
  }
  pg_command(db, "ROLLBACK", "ROLLBACK");
  return names;
}

Expected<Removal, PgError> remove_seeded_rows(const PgSettings& settings,
                                              const CleanupScript& script) {
  auto connection = pg_connect(settings);
  if (!connection) return connection.error();
  PGconn* db = connection.value().get();
  const PgSecrets secrets = pg_secrets(settings, db);
  const std::string what = "Nothing was removed (the transaction was rolled back)";
  if (!pg_command(db, "BEGIN", "BEGIN")) return failed(db, secrets, what, nullptr);
  const auto rolled_back = [&](const PGresult* result) {
    PgError error = failed(db, secrets, what, result);
    pg_command(db, "ROLLBACK", "ROLLBACK");
    return error;
  };
  std::string setup;
  for (const auto& statement : script.setup) setup += statement + "\n";
  for (const auto batch : sql_batches(setup, kBatchBytes)) {
    const PgResult done(PQexec(db, std::string(batch).c_str()), &PQclear);
    if (!done || PQresultStatus(done.get()) != PGRES_COMMAND_OK) return rolled_back(done.get());
  }
  const PgResult counted(PQexec(db, script.removal.c_str()), &PQclear);
  if (!counted || PQresultStatus(counted.get()) != PGRES_TUPLES_OK ||
      PQntuples(counted.get()) != 1 ||
      PQnfields(counted.get()) != static_cast<int>(script.rows.size())) {
    return rolled_back(counted.get());
  }
  Removal removal;
  for (int f = 0; f < PQnfields(counted.get()); ++f) {
    const std::string_view text = PQgetvalue(counted.get(), 0, f);
    std::size_t rows = 0;
    std::from_chars(text.data(), text.data() + text.size(), rows);
    removal.found.push_back(rows);
  }
  if (removal.found != script.rows) {
    pg_command(db, "ROLLBACK", "ROLLBACK");
    return removal;
  }
  const PgResult committed(PQexec(db, "COMMIT"), &PQclear);
  if (!committed || PQresultStatus(committed.get()) != PGRES_COMMAND_OK ||
      std::string_view(PQcmdStatus(committed.get())) != "COMMIT") {
    return failed(db, secrets, what, committed.get());
  }
  removal.removed = true;
  return removal;
}

}  // namespace corvane_standins::bridge
