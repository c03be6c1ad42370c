#pragma once
// POST "/api/corvane/connect" {provider, connectionString}. No database is contacted: a
// well-formed string gets the library's "clinic-demo" schema as the current schema, with a
// warning saying so. The connection string is never written anywhere, nor quoted back.
#include "population/population_state.hpp"
#include "routes/routes.hpp"
#include "schema/sample_library.hpp"

namespace corvane_standins::bridge {

// `library` and `state` must outlive the routes.
void add_connect_routes(Routes& routes, const Library& library, PopulationState& state);

}  // namespace corvane_standins::bridge
