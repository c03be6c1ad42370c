#include "seed/pg_settings.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "schema/connection_string.hpp"

namespace corvane_standins::bridge {
namespace {

struct KeyName {
  std::string_view key;  // folded: lower case, without blanks and "_"
  std::string_view keyword;
};

// libpq's keywords under their folded names, and the .NET names users paste.
constexpr KeyName kKeys[] = {
    {"host", "host"},
    {"server", "host"},
    {"hostaddr", "hostaddr"},
    {"port", "port"},
    {"dbname", "dbname"},
    {"database", "dbname"},
    {"initialcatalog", "dbname"},
    {"user", "user"},
    {"username", "user"},
    {"userid", "user"},
    {"uid", "user"},
    {"password", "password"},
    {"pwd", "password"},
    {"sslmode", "sslmode"},
    {"sslrootcert", "sslrootcert"},
    {"rootcertificate", "sslrootcert"},
    {"sslcert", "sslcert"},
    {"sslkey", "sslkey"},
    {"connecttimeout", "connect_timeout"},
    {"timeout", "connect_timeout"},
    {"applicationname", "application_name"},
    {"options", "options"},
};

std::string folded_key(std::string_view key) {
  std::string folded;
  for (const char c : key) {
    if (c == ' ' || c == '\t' || c == '_') continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

std::optional<std::string_view> keyword_of(std::string_view key) {
  const std::string folded = folded_key(key);
  for (const auto& known : kKeys) {
    if (known.key == folded) return known.keyword;
  }
  return std::nullopt;
}

// The .NET SSL modes (VerifyFull, VerifyCA, Require, ...) as libpq spells them.
std::string ssl_mode(std::string_view value) {
  const std::string folded = folded_key(value);
  if (folded == "verifyfull" || folded == "verify-full") return "verify-full";
  if (folded == "verifyca" || folded == "verify-ca") return "verify-ca";
  return folded;
}

const std::string kFormHelp =
    "Use Host, Port, Database, Username, Password and SSL Mode as key=value pairs separated by "
    "\";\", or a postgresql://user:password@host:port/database URL.";

}  // namespace

Expected<PgSettings> pg_settings(std::string_view connection_string) {
  PgSettings read;
  if (connection_string_is_url(connection_string)) {
    std::string url(connection_string);
    url.erase(0, url.find_first_not_of(" \t"));
    url.erase(url.find_last_not_of(" \t") + 1);
    read.settings.push_back({"dbname", std::move(url)});
    read.expand_dbname = true;
  } else {
    auto pairs = connection_pairs(connection_string);
    if (!pairs) return Error{"The connection string is malformed. " + kFormHelp};
    for (auto& pair : *pairs) {
      const auto keyword = keyword_of(pair.key);
      if (!keyword) {
        return Error{
            "The connection string has a key that a PostgreSQL connection does not "
            "take. " +
            kFormHelp};
      }
      std::string value = *keyword == "sslmode" ? ssl_mode(pair.value) : std::move(pair.value);
      // A key given twice: the last one holds, as libpq reads it.
      const auto same = std::find_if(read.settings.begin(), read.settings.end(),
                                     [&](const PgSetting& s) { return s.keyword == *keyword; });
      if (same != read.settings.end()) read.settings.erase(same);
      read.settings.push_back({std::string(*keyword), std::move(value)});
    }
  }
  // First, so that a URL's own connect_timeout, read after it, holds.
  const bool timed = std::any_of(read.settings.begin(), read.settings.end(),
                                 [](const PgSetting& s) { return s.keyword == "connect_timeout"; });
  if (!timed) {
    read.settings.insert(read.settings.begin(),
                         {"connect_timeout", std::string(kDefaultConnectSeconds)});
  }
  return read;
}

}  // namespace corvane_standins::bridge
