/*
 * Maps each provider to its request name and to its display label through two lookup tables.
 */
#include "schema/provider.hpp"

#include "core/name_table.hpp"

namespace corvane_standins::bridge {
namespace {

// Both tables list all four providers, so every Provider has a name and a label.
constexpr Named<Provider> kNames[] = {{Provider::Postgres, "postgres"},
                                      {Provider::SqlServer, "sqlserver"},
                                      {Provider::MySql, "mysql"},
                                      {Provider::Sqlite, "sqlite"}};

constexpr Named<Provider> kLabels[] = {{Provider::Postgres, "PostgreSQL"},
                                       {Provider::SqlServer, "SQL Server"},
                                       {Provider::MySql, "MySQL"},
                                       {Provider::Sqlite, "SQLite"}};

}  // namespace

// A name missing from kNames gives nullopt, which the connect route turns into a validation error.
std::optional<Provider> provider_named(std::string_view name) { return value_named(kNames, name); }

std::string_view provider_label(Provider provider) { return name_of(kLabels, provider); }

}  // namespace corvane_standins::bridge
