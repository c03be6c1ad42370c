/*
 * Maps a lowercase provider name to its Provider value; the match is exact and case-sensitive, and
 * any other name gives nullopt.
 */
#include "provider.hpp"

namespace corvane_standins::bridge {

std::optional<Provider> provider_named(std::string_view name) {
  if (name == "postgres") return Provider::Postgres;
  if (name == "sqlserver") return Provider::SqlServer;
  if (name == "mysql") return Provider::MySql;
  if (name == "sqlite") return Provider::Sqlite;
  return std::nullopt;
}

}  // namespace corvane_standins::bridge
