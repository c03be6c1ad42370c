#pragma once
// Seeding the most recent complete population into a target database: POST
// "/api/corvane/seed/dry-run" and POST "/api/corvane/seed" take a `SeedTarget`
// {connectionString, provider} and answer the seed plan; DELETE
// "/api/corvane/seed/cleanup?connectionString=...&provider=..." removes what the last seed wrote.
// The plan's foreign keys are those of the population's rows as checked against the schema
// (population_checks.hpp). The dry run of a PostgreSQL target reads the target's tables
// (read-only) and answers them as `targetTables`, failing the foreign keys whose tables the
// target lacks; a target it cannot read, and the other providers, get the plan without them.
// The seed of a PostgreSQL target writes the population's SQL export into it through libpq in
// one transaction (rolled back whole on any error, answered as an error); for the other
// providers it is a dry write that contacts no database. The cleanup of a PostgreSQL target
// removes the rows of the last seed this Bridge wrote, in one transaction, all of them or none
// (cleanup_script.hpp); for the other providers it removes nothing and says so. The connection
// string is held only for the request: never written anywhere, logged or quoted back. A dry
// run that succeeds is remembered in the state, without its target.
#include "jobs/job_store.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `jobs` and `state` must outlive the routes.
void add_seed_routes(Routes& routes, const JobStore& jobs, PopulationState& state);

}  // namespace corvane_standins::bridge
