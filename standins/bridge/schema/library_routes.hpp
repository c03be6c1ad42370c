#pragma once
// GET "/api/corvane/library" (the `LibrarySchema` list) and POST
// "/api/corvane/library/{name}/use", which makes a library schema the current one.
#include "population/population_state.hpp"
#include "routes/routes.hpp"
#include "schema/sample_library.hpp"

namespace corvane_standins::bridge {

// `library` and `state` must outlive the routes.
void add_library_routes(Routes& routes, const Library& library, PopulationState& state);

}  // namespace corvane_standins::bridge
