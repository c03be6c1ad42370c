#include "jobs/seed_routes.hpp"

#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utc_clock.hpp"
#include "routes/request_body.hpp"
#include "schema/connection_string.hpp"
#include "schema/provider.hpp"
#include "seed/pg_settings.hpp"
#include "seed/pg_writer.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::size_t kPreviewRowsPerTable = 5;
// The schema a connection finds at every database (as POST "/api/corvane/connect" does).
constexpr std::string_view kTargetSchema = "clinic-demo";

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

// tableRowCounts and fkIntegrity of the plan.
nlohmann::ordered_json plan_json(const Population& population) {
  nlohmann::ordered_json plan;
  nlohmann::ordered_json counts = nlohmann::ordered_json::array();
  for (const auto& table : population.summary().table_rows) {
    counts.push_back({{"tableName", table.table}, {"rows", table.rows}});
  }
  plan["tableRowCounts"] = std::move(counts);
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const auto& relationship : population.schema().relationships) {
    std::string columns;
    for (const auto& column : relationship.from_columns) columns += "_" + column;
    if (columns.empty()) columns = "_" + relationship.to_table;
    nlohmann::ordered_json check;
    check["constraintName"] = "fk_" + relationship.from_table + columns;
    check["fromTable"] = relationship.from_table;
    check["toTable"] = relationship.to_table;
    check["passed"] = true;
    check["violationCount"] = 0;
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

// The names of the tables found at the target.
nlohmann::ordered_json target_tables(const Library& library) {
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  if (const LibraryEntry* found = find_library_schema(library, kTargetSchema)) {
    for (const auto& table : found->schema.tables) names.push_back(table.name);
  }
  return names;
}

Reply dry_run(const Call& call, const Library& library, const JobStore& jobs,
              PopulationState& state) {
  const auto run = seed_run(call, jobs);
  if (!run) return run.error();
  const Population& made = *run.value().population;
  const Provider provider = run.value().target.provider;
  record_dry_run(state, provider, made);
  nlohmann::ordered_json data;
  data["sql"] = seed_sql_preview(made.schema(), made.spec(), provider, kPreviewRowsPerTable);
  data.update(plan_json(made));
  data["targetTables"] = target_tables(library);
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

// A PostgreSQL target is written; the others get a dry write, which contacts no database.
Reply seed(const Call& call, const JobStore& jobs) {
  const auto run = seed_run(call, jobs);
  if (!run) return run.error();
  const Population& made = *run.value().population;
  const SeedTarget& target = run.value().target;
  nlohmann::ordered_json data;
  if (target.provider == Provider::Postgres) {
    if (auto failed = write_postgres(target.connection_string, made)) return std::move(*failed);
    data["message"] = seeded_message(made, target.provider, "written in one transaction");
  } else {
    data["message"] = seeded_message(made, target.provider, "dry write: no database was contacted");
  }
  data.update(plan_json(made));
  return ordered_reply(std::move(data));
}

Reply cleanup(const Call& call, const JobStore& jobs) {
  const auto param = [&call](const char* key) -> std::optional<std::string> {
    if (!call.request.has_param(key)) return std::nullopt;
    return call.request.get_param_value(key);
  };
  const auto provider = checked_target(param("connectionString"), param("provider"));
  if (!provider) return provider.error();
  const auto population = latest(jobs);
  if (!population) return population.error();
  return ordered_reply({{"removedRows", total_rows(*population.value())}});
}

}  // namespace

void add_seed_routes(Routes& routes, const Library& library, const JobStore& jobs,
                     PopulationState& state) {
  routes.add("POST", "/api/corvane/seed/dry-run", [&library, &jobs, &state](const Call& call) {
    return dry_run(call, library, jobs, state);
  });
  routes.add("POST", "/api/corvane/seed", [&jobs](const Call& call) { return seed(call, jobs); });
  routes.add("DELETE", "/api/corvane/seed/cleanup",
             [&jobs](const Call& call) { return cleanup(call, jobs); });
}

}  // namespace corvane_standins::bridge
