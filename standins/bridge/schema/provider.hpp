#pragma once
// The database kinds that schema intake and connections accept.
#include <optional>
#include <string_view>

namespace corvane_standins::bridge {

enum class Provider { Postgres, SqlServer, MySql, Sqlite };

// "postgres", "sqlserver", "mysql" or "sqlite"; anything else is nullopt.
std::optional<Provider> provider_named(std::string_view name);

// "PostgreSQL", "SQL Server", "MySQL" or "SQLite", as messages name them.
std::string_view provider_label(Provider provider);

}  // namespace corvane_standins::bridge
