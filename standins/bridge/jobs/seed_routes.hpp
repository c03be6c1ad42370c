#pragma once
// Seeding the most recent complete population into a target database, without contacting
// any: POST "/api/corvane/seed/dry-run" and POST "/api/corvane/seed" take a `SeedTarget`
// {connectionString, provider} and answer the seed plan; DELETE
// "/api/corvane/seed/cleanup?connectionString=...&provider=..." answers what it would remove.
// The connection string is checked for its form only, and never written anywhere or quoted
// back. A dry run that succeeds is remembered in the state, without its target. The dry run
// also answers `targetTables`, the tables it found at the target: no database is contacted, so
// they are those of the library schema that a connection finds for every database.
#include "jobs/job_store.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"
#include "schema/sample_library.hpp"

namespace corvane_standins::bridge {

// `library`, `jobs` and `state` must outlive the routes.
void add_seed_routes(Routes& routes, const Library& library, const JobStore& jobs,
                     PopulationState& state);

}  // namespace corvane_standins::bridge
