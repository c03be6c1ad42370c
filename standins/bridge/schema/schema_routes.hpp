#pragma once
// GET "/api/corvane/schema" (the current schema) and POST "/api/corvane/schema/upload"
// {ddl, provider}, which reads a CREATE TABLE script into the current schema.
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `state` must outlive the routes.
void add_schema_routes(Routes& routes, PopulationState& state);

}  // namespace corvane_standins::bridge
