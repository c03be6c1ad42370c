#include "jobs/seed_routes.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utc_clock.hpp"
#include "ddl/ddl_cursor.hpp"
#include "routes/request_body.hpp"
#include "schema/connection_string.hpp"
#include "schema/provider.hpp"
#include "seed/pg_settings.hpp"
#include "seed/pg_target.hpp"
#include "seed/pg_writer.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::size_t kPreviewRowsPerTable = 5;

// The population the last PostgreSQL seed wrote, and nothing of its target.
struct SeedLedger {
  std::mutex mutex;
  std::shared_ptr<const Population> seeded;
};

// The target of a seed, held in memory for the request only.
struct SeedTarget {
  Provider provider;
  std::string connection_string;
};

// The provider, once the target's two fields are well formed; else the answer saying which
// is not. Nothing of the connection string goes into the answer.
Expected<Provider, Reply> checked_target(const std::optional<std::string>& text,
                                         const std::optional<std::string>& name) {
  const std::optional<Provider> provider = name ? provider_named(*name) : std::nullopt;
  if (!provider) {
    return validation_error(
        "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"");
  }
  if (!text || text->empty())
    return validation_error("connectionString must be a non-empty string");
  if (!connection_string_well_formed(*text, *provider)) {
    return error_reply(400, "INVALID_CONNECTION_STRING", connection_string_help(*provider));
  }
  return *provider;
}

Expected<SeedTarget, Reply> target_in_body(const httplib::Request& request) {
  const auto body = object_body(request);
  if (!body) return body.error();
  const auto text_of = [&body](const char* key) -> std::optional<std::string> {
    const auto value = body.value().find(key);
    if (value == body.value().end() || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
  };
  auto text = text_of("connectionString");
  const auto provider = checked_target(text, text_of("provider"));
  if (!provider) return provider.error();
  return SeedTarget{provider.value(), std::move(text).value()};
}

Expected<std::shared_ptr<const Population>, Reply> latest(const JobStore& jobs) {
  auto population = jobs.latest_population();
  if (!population) {
    return error_reply(409, "NO_POPULATION",
                       "Generate a population first, then return here to seed it.");
  }
  return population;
}

std::size_t total_rows(const Population& population) {
  return std::accumulate(population.summary().table_rows.begin(),
                         population.summary().table_rows.end(), std::size_t{0},
                         [](std::size_t sum, const TableRows& table) { return sum + table.rows; });
}

bool has_table(const std::vector<std::string>& tables, const std::string& name) {
  const std::string wanted = folded(name);
  return std::any_of(tables.begin(), tables.end(),
                     [&](const std::string& table) { return folded(table) == wanted; });
}

// tableRowCounts and fkIntegrity of the plan: each foreign key as the population's rows keep it,
// and, with the target's tables read, failing where the target lacks either of its tables.
nlohmann::ordered_json plan_json(const Population& population,
                                 const std::optional<std::vector<std::string>>& target) {
  nlohmann::ordered_json plan;
  nlohmann::ordered_json counts = nlohmann::ordered_json::array();
  for (const auto& table : population.summary().table_rows) {
    counts.push_back({{"tableName", table.table}, {"rows", table.rows}});
  }
  plan["tableRowCounts"] = std::move(counts);
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const auto& key : population.checks().foreign_keys) {
    const bool missing =
        target && (!has_table(*target, key.from_table) || !has_table(*target, key.to_table));
    const std::size_t violations = missing ? key.set_rows : key.violations;
    nlohmann::ordered_json check;
    check["constraintName"] = key.constraint_name;
    check["fromTable"] = key.from_table;
    check["toTable"] = key.to_table;
    check["passed"] = !missing && violations == 0;
    check["violationCount"] = violations;
    checks.push_back(std::move(check));
  }
  plan["fkIntegrity"] = std::move(checks);
  return plan;
}

std::string counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The target in the body and the latest population to write into it.
struct SeedRun {
  SeedTarget target;
  std::shared_ptr<const Population> population;
};

// The target is checked first: a bad target is answered before a missing population.
Expected<SeedRun, Reply> seed_run(const Call& call, const JobStore& jobs) {
  auto target = target_in_body(call.request);
  if (!target) return target.error();
  auto population = latest(jobs);
  if (!population) return population.error();
  return SeedRun{std::move(target).value(), std::move(population).value()};
}

void record_dry_run(PopulationState& state, Provider provider, const Population& made) {
  DryRunRecord record{std::string(provider_label(provider)), {}, utc_now()};
  for (const auto& table : made.summary().table_rows) {
    record.tables.push_back({table.table, table.rows});
  }
  std::lock_guard lock(state.mutex);
  state.last_dry_run = std::move(record);
}

// The tables of a PostgreSQL target, read-only; nullopt when it cannot be read (the plan then
// claims nothing of it), or the answer to a connection string libpq cannot take.
Expected<std::optional<std::vector<std::string>>, Reply> read_target(const SeedTarget& target) {
  if (target.provider != Provider::Postgres) return std::optional<std::vector<std::string>>();
  const auto settings = pg_settings(target.connection_string);
  if (!settings) return error_reply(400, "INVALID_CONNECTION_STRING", settings.error().message);
  auto tables = target_tables(settings.value());
  if (!tables) return std::optional<std::vector<std::string>>();
  return std::optional(std::move(tables).value());
}

Reply dry_run(const Call& call, const JobStore& jobs, PopulationState& state) {
  const auto run = seed_run(call, jobs);
  if (!run) return run.error();
  const Population& made = *run.value().population;
  const Provider provider = run.value().target.provider;
  const auto target = read_target(run.value().target);
  if (!target) return target.error();
  record_dry_run(state, provider, made);
  nlohmann::ordered_json data;
  data["sql"] = seed_sql_preview(made.schema(), made.spec(), provider, kPreviewRowsPerTable);
  data.update(plan_json(made, target.value()));
  if (target.value()) {
    data["targetTables"] = *target.value();
  } else {
    // Not read here: the tables the connection step read, so that a plan for another schema
    // is still told apart.
    std::lock_guard lock(state.mutex);
    if (!state.connected_tables.empty()) data["targetTables"] = state.connected_tables;
  }
  return ordered_reply(std::move(data));
}

std::string seeded_message(const Population& made, Provider provider, std::string_view how) {
  return "Seeded " + counted(total_rows(made), "row", "rows") + " into " +
         counted(made.summary().table_rows.size(), "table", "tables") + " (" +
         std::string(provider_label(provider)) + ", " + std::string(how) + ").";
}

// The export's script without its own "BEGIN;" and "COMMIT;": the writer holds the transaction,
// so that it can count the rows before it commits.
std::string_view without_own_transaction(std::string_view script) {
  constexpr std::string_view kBegin = "BEGIN;\n";
  constexpr std::string_view kCommit = "COMMIT;\n";
  if (!script.starts_with(kBegin) || !script.ends_with(kCommit)) return script;
  return script.substr(kBegin.size(), script.size() - kBegin.size() - kCommit.size());
}

// Writes the population's SQL export into the target in one transaction; the answer when that
// failed.
std::optional<Reply> write_postgres(const std::string& connection_string, const Population& made) {
  const auto settings = pg_settings(connection_string);
  if (!settings) return error_reply(400, "INVALID_CONNECTION_STRING", settings.error().message);
  const auto files = render_population(made.schema(), made.spec(), PopulationFormat::Sql);
  if (!files) {
    return error_reply(500, "INTERNAL_ERROR",
                       "Could not write the population's SQL: " + files.error().message);
  }
  std::vector<std::string_view> scripts;
  for (const auto& file : files.value()) scripts.push_back(without_own_transaction(file.text));
  const auto written = write_scripts(settings.value(), scripts, total_rows(made));
  if (!written) {
    const bool connecting = written.error().stage == PgError::Stage::Connect;
    return error_reply(502, connecting ? "TARGET_UNREACHABLE" : "SEED_FAILED",
                       written.error().message);
  }
  return std::nullopt;
}

// A PostgreSQL target is written, and the population kept as the one a cleanup removes; the
// others get a dry write, which contacts no database.
Reply seed(const Call& call, const JobStore& jobs, SeedLedger& ledger) {
  const auto run = seed_run(call, jobs);
  if (!run) return run.error();
  const Population& made = *run.value().population;
  const SeedTarget& target = run.value().target;
  nlohmann::ordered_json data;
  if (target.provider == Provider::Postgres) {
    if (auto failed = write_postgres(target.connection_string, made)) return std::move(*failed);
    std::lock_guard lock(ledger.mutex);
    ledger.seeded = run.value().population;
    data["message"] = seeded_message(made, target.provider, "written in one transaction");
  } else {
    data["message"] = seeded_message(made, target.provider, "dry write: no database was contacted");
  }
  data.update(plan_json(made, std::nullopt));
  return ordered_reply(std::move(data));
}

// The first table whose rows are not all found, as "patients: 3 of 10 found".
std::string first_short(const CleanupScript& script, const std::vector<std::size_t>& found) {
  for (std::size_t t = 0; t < script.rows.size() && t < found.size(); ++t) {
    if (found[t] != script.rows[t]) {
      return script.tables[t] + ": " + std::to_string(found[t]) + " of " +
             std::to_string(script.rows[t]) + " found";
    }
  }
  return "";
}

// Removes the rows of the last PostgreSQL seed, all or none.
Reply clean_postgres(const std::string& connection_string, SeedLedger& ledger) {
  const auto settings = pg_settings(connection_string);
  if (!settings) return error_reply(400, "INVALID_CONNECTION_STRING", settings.error().message);
  std::shared_ptr<const Population> seeded;
  {
    std::lock_guard lock(ledger.mutex);
    seeded = ledger.seeded;
  }
  if (!seeded) {
    return error_reply(409, "NOTHING_SEEDED",
                       "Nothing was removed: this Bridge has written no population into a "
                       "PostgreSQL database since it started.");
  }
  const CleanupScript script = cleanup_script(seeded->schema(), seeded->spec());
  const auto removal = remove_seeded_rows(settings.value(), script);
  if (!removal) {
    const bool connecting = removal.error().stage == PgError::Stage::Connect;
    return error_reply(502, connecting ? "TARGET_UNREACHABLE" : "CLEANUP_FAILED",
                       removal.error().message);
  }
  if (!removal.value().removed) {
    return error_reply(409, "SEED_NOT_FOUND",
                       "Nothing was removed: the target does not hold the rows the last seed "
                       "wrote as it wrote them (" +
                           first_short(script, removal.value().found) + ").");
  }
  {
    std::lock_guard lock(ledger.mutex);
    if (ledger.seeded == seeded) ledger.seeded.reset();
  }
  nlohmann::ordered_json tables = nlohmann::ordered_json::array();
  std::size_t removed = 0;
  for (std::size_t t = 0; t < script.tables.size(); ++t) {
    tables.push_back({{"tableName", script.tables[t]}, {"rows", script.rows[t]}});
    removed += script.rows[t];
  }
  nlohmann::ordered_json data;
  data["removedRows"] = removed;
  data["tableRowCounts"] = std::move(tables);
  data["message"] = "Removed " + counted(removed, "row", "rows") + " from " +
                    counted(script.tables.size(), "table", "tables") +
                    " (PostgreSQL, in one transaction).";
  return ordered_reply(std::move(data));
}

Reply cleanup(const Call& call, const JobStore& jobs, SeedLedger& ledger) {
  const auto param = [&call](const char* key) -> std::optional<std::string> {
    if (!call.request.has_param(key)) return std::nullopt;
    return call.request.get_param_value(key);
  };
  auto text = param("connectionString");
  const auto provider = checked_target(text, param("provider"));
  if (!provider) return provider.error();
  const auto population = latest(jobs);
  if (!population) return population.error();
  if (provider.value() == Provider::Postgres) return clean_postgres(*text, ledger);
  nlohmann::ordered_json data;
  data["removedRows"] = 0;
  data["message"] = "Nothing was removed: a seed of a " +
                    std::string(provider_label(provider.value())) +
                    " target is a dry write, so it wrote no rows.";
  return ordered_reply(std::move(data));
}

}  // namespace

void add_seed_routes(Routes& routes, const JobStore& jobs, PopulationState& state) {
  auto ledger = std::make_shared<SeedLedger>();
  routes.add("POST", "/api/corvane/seed/dry-run",
             [&jobs, &state](const Call& call) { return dry_run(call, jobs, state); });
  routes.add("POST", "/api/corvane/seed",
             [&jobs, ledger](const Call& call) { return seed(call, jobs, *ledger); });
  routes.add("DELETE", "/api/corvane/seed/cleanup",
             [&jobs, ledger](const Call& call) { return cleanup(call, jobs, *ledger); });
}

}  // namespace corvane_standins::bridge
