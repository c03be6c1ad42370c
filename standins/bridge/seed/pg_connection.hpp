#pragma once
// A libpq connection to a PostgreSQL target, and what is said of it: messages never hold a
// value of the connection's settings (host, user, password, database, ...), and libpq's notices
// are dropped.
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.hpp"
#include "seed/pg_settings.hpp"

namespace corvane_standins::bridge {

struct PgError {
  enum class Stage { Connect, Write };
  Stage stage = Stage::Write;
  std::string message;  // a sentence, ending with "."
};

using PgConnection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using PgResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

// What a connection's settings hold, once read: the values given, and those libpq made of
// them (a URL's parts, percent-decoded).
struct PgSecrets {
  std::vector<std::string> values;
  std::string password;
};

PgSecrets pg_secrets(const PgSettings& settings, PGconn* connection);

// The text with every value of the settings made "…"; a text that would still show the
// password is not shown at all.
std::string pg_stripped(std::string text, const PgSecrets& secrets);

// The first line of a libpq or server message, without libpq's "connection to server at ...
// failed: " and the severity word, its blanks made single and its closing full stop dropped.
std::string pg_reason(std::string_view message);

// The server's own sentence for a failed statement, else libpq's.
std::string pg_failure(const PGresult* result);

// A connection that is up; else why not, as a Connect error.
Expected<PgConnection, PgError> pg_connect(const PgSettings& settings);

// Runs a statement that answers no rows; true when its status is `expected_status`.
bool pg_command(PGconn* connection, const char* sql, std::string_view expected_status);

}  // namespace corvane_standins::bridge
