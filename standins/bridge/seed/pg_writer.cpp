#include "seed/pg_writer.hpp"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "seed/sql_batches.hpp"

namespace corvane_standins::bridge {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;
using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

// Large enough that the round trips do not count, small enough for the server to parse at once.
constexpr std::size_t kBatchBytes = 1 << 20;

const std::string kRolledBack =
    "Seeding PostgreSQL failed, so nothing was written (the transaction was rolled back)";

void drop_notice(void*, const char*) {}

// The keywords whose values say where and as whom a connection goes.
bool identifying(std::string_view keyword) {
  static const std::set<std::string_view> keywords = {
      "host",    "hostaddr", "port",    "user",        "password",         "dbname", "service",
      "options", "passfile", "sslcert", "sslrootcert", "application_name", "sslkey"};
  return keywords.count(keyword) > 0;
}

// What a connection's settings hold, once read: the values given, and those libpq made of
// them (a URL's parts, percent-decoded).
struct Secrets {
  std::vector<std::string> values;
  std::string password;
};

Secrets secrets_of(const PgSettings& settings, PGconn* connection) {
  Secrets secrets;
  for (const auto& setting : settings.settings) {
    secrets.values.push_back(setting.value);
    if (setting.keyword == "password") secrets.password = setting.value;
  }
  if (connection != nullptr) {
    Options options(PQconninfo(connection), &PQconninfoFree);
    for (auto* option = options.get(); option && option->keyword; ++option) {
      if (option->val == nullptr || !identifying(option->keyword)) continue;
      secrets.values.emplace_back(option->val);
      if (std::string_view(option->keyword) == "password") secrets.password = option->val;
    }
  }
  // Longest first, so that a value inside another does not leave the rest of it behind.
  std::sort(secrets.values.begin(), secrets.values.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return secrets;
}

// The text with every value of the settings made "…"; a text that would still show the
// password is not shown at all.
std::string stripped(std::string text, const Secrets& secrets) {
  constexpr std::string_view kElided = "…";
  for (const auto& value : secrets.values) {
    if (value.size() < 2) continue;
    for (auto at = text.find(value); at != std::string::npos;
         at = text.find(value, at + kElided.size())) {
      text.replace(at, value.size(), kElided);
    }
  }
  if (!secrets.password.empty() && text.find(secrets.password) != std::string::npos) return "";
  return text;
}

// The first line of the reason after libpq's "connection to server at ... failed: ", without
// the server's severity word, its blanks made single and its closing full stop dropped.
std::string reason_of(std::string_view message) {
  const auto failed = message.rfind("failed: ");
  if (failed != std::string_view::npos) message.remove_prefix(failed + 8);
  message = message.substr(0, message.find('\n'));
  for (const std::string_view severity : {"FATAL:", "ERROR:"}) {
    if (message.substr(0, severity.size()) == severity) message.remove_prefix(severity.size());
  }
  std::string line;
  for (const char c : message) {
    if (c == ' ' || c == '\t' || c == '\r') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '.')) line.pop_back();
  return line;
}

PgError connect_error(std::string reason) {
  if (reason.empty())
    return {PgError::Stage::Connect, "Could not connect to the PostgreSQL target."};
  return {PgError::Stage::Connect, "Could not connect to the PostgreSQL target: " + reason + "."};
}

PgError write_error(const std::string& reason) {
  return {PgError::Stage::Write, kRolledBack + (reason.empty() ? "." : ": " + reason + ".")};
}

Expected<Connection, PgError> connect(const PgSettings& settings) {
  if (settings.expand_dbname) {
    // libpq's own message on a URL it cannot read quotes the URL: it is not passed on.
    const auto url = std::find_if(settings.settings.begin(), settings.settings.end(),
                                  [](const PgSetting& s) { return s.keyword == "dbname"; });
    char* problem = nullptr;
    Options parsed(
        url == settings.settings.end() ? nullptr : PQconninfoParse(url->value.c_str(), &problem),
        &PQconninfoFree);
    PQfreemem(problem);
    if (!parsed) return connect_error("the URL is not one that PostgreSQL reads");
  }
  std::vector<const char*> keywords, values;
  for (const auto& setting : settings.settings) {
    keywords.push_back(setting.keyword.c_str());
    values.push_back(setting.value.c_str());
  }
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  Connection connection(
      PQconnectdbParams(keywords.data(), values.data(), settings.expand_dbname ? 1 : 0), &PQfinish);
  if (!connection) return connect_error("");
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    if (PQconnectionNeedsPassword(connection.get()) != 0) {
      return connect_error("the server asks for a password, and the connection string gives none");
    }
    const Secrets secrets = secrets_of(settings, connection.get());
    return connect_error(stripped(reason_of(PQerrorMessage(connection.get())), secrets));
  }
  PQsetNoticeProcessor(connection.get(), drop_notice, nullptr);
  return connection;
}

// The server's own sentence for a failed statement, else libpq's.
std::string failure_of(const PGresult* result) {
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  return reason_of(primary != nullptr ? primary : PQresultErrorMessage(result));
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
  if (PQsendQuery(connection, text.c_str()) == 0) return reason_of(PQerrorMessage(connection));
  std::size_t rows = 0;
  std::optional<std::string> failure;
  while (PGresult* raw = PQgetResult(connection)) {
    const Result result(raw, &PQclear);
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
        if (!failure) failure = failure_of(raw);
        break;
    }
    if (PQstatus(connection) == CONNECTION_BAD) break;
  }
  if (failure) return *failure;
  return rows;
}

bool command(PGconn* connection, const char* sql, std::string_view expected_status) {
  const Result result(PQexec(connection, sql), &PQclear);
  return result && PQresultStatus(result.get()) == PGRES_COMMAND_OK &&
         std::string_view(PQcmdStatus(result.get())) == expected_status;
}

}  // namespace

Expected<std::size_t, PgError> write_scripts(const PgSettings& settings,
                                             const std::vector<std::string_view>& scripts,
                                             std::size_t expected_rows) {
  auto connection = connect(settings);
  if (!connection) return connection.error();
  PGconn* db = connection.value().get();
  const Secrets secrets = secrets_of(settings, db);
  if (!command(db, "BEGIN", "BEGIN")) {
    return write_error(stripped(reason_of(PQerrorMessage(db)), secrets));
  }
  const auto rolled_back = [&](const std::string& reason) {
    command(db, "ROLLBACK", "ROLLBACK");
    return write_error(stripped(reason, secrets));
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
  const Result committed(PQexec(db, "COMMIT"), &PQclear);
  if (!committed || PQresultStatus(committed.get()) != PGRES_COMMAND_OK ||
      std::string_view(PQcmdStatus(committed.get())) != "COMMIT") {
    const std::string reason = committed ? failure_of(committed.get()) : "";
    return write_error(stripped(reason, secrets));
  }
  return written;
}

}  // namespace corvane_standins::bridge
