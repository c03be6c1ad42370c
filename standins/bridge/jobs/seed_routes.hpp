#pragma once
// Seeding the most recent complete population into a target database: POST
// "/api/corvane/seed/dry-run" and POST "/api/corvane/seed" take a `SeedTarget`
// {connectionString, provider} and answer the seed plan; DELETE
// "/api/corvane/seed/cleanup?connectionString=...&provider=..." answers what it would remove.
// The seed of a PostgreSQL target writes the population's SQL export into it through libpq in
// one transaction (rolled back whole on any error, answered as an error); for the other
// providers it is a dry write that contacts no database. The dry run and the cleanup contact no
// database. The connection string is held only for the request: never written anywhere, logged
// or quoted back. A dry run that succeeds is remembered in the state, without its target. The
// dry run also answers `targetTables`, the tables it found at the target: no database is
// contacted, so they are those of the library schema that a connection finds for every
// database.
#include "jobs/job_store.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"
#include "schema/sample_library.hpp"

namespace corvane_standins::bridge {

// `library`, `jobs` and `state` must outlive the routes.
void add_seed_routes(Routes& routes, const Library& library, const JobStore& jobs,
                     PopulationState& state);

}  // namespace corvane_standins::bridge
