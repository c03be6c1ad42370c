#include "seed/pg_connection.hpp"

#include <algorithm>
#include <set>

namespace corvane_standins::bridge {
namespace {

using Options = std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)>;

void drop_notice(void*, const char*) {}

// The keywords whose values say where and as whom a connection goes.
bool identifying(std::string_view keyword) {
  static const std::set<std::string_view> keywords = {
      "host",    "hostaddr", "port",    "user",        "password",         "dbname", "service",
      "options", "passfile", "sslcert", "sslrootcert", "application_name", "sslkey"};
  return keywords.count(keyword) > 0;
}

PgError connect_error(std::string reason) {
  if (reason.empty())
    return {PgError::Stage::Connect, "Could not connect to the PostgreSQL target."};
  return {PgError::Stage::Connect, "Could not connect to the PostgreSQL target: " + reason + "."};
}

}  // namespace

PgSecrets pg_secrets(const PgSettings& settings, PGconn* connection) {
  PgSecrets secrets;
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
std::string pg_stripped(std::string text, const PgSecrets& secrets) {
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
std::string pg_reason(std::string_view message) {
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

Expected<PgConnection, PgError> pg_connect(const PgSettings& settings) {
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
  PgConnection connection(
      PQconnectdbParams(keywords.data(), values.data(), settings.expand_dbname ? 1 : 0), &PQfinish);
  if (!connection) return connect_error("");
  if (PQstatus(connection.get()) != CONNECTION_OK) {
    if (PQconnectionNeedsPassword(connection.get()) != 0) {
      return connect_error("the server asks for a password, and the connection string gives none");
    }
    const PgSecrets secrets = pg_secrets(settings, connection.get());
    return connect_error(pg_stripped(pg_reason(PQerrorMessage(connection.get())), secrets));
  }
  PQsetNoticeProcessor(connection.get(), drop_notice, nullptr);
  return connection;
}

// The server's own sentence for a failed statement, else libpq's.
std::string pg_failure(const PGresult* result) {
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  return pg_reason(primary != nullptr ? primary : PQresultErrorMessage(result));
}

bool pg_command(PGconn* connection, const char* sql, std::string_view expected_status) {
  const PgResult result(PQexec(connection, sql), &PQclear);
  return result && PQresultStatus(result.get()) == PGRES_COMMAND_OK &&
         std::string_view(PQcmdStatus(result.get())) == expected_status;
}

}  // namespace corvane_standins::bridge
