#pragma once
// Saved configurations, kept in memory: POST "/api/corvane/config" (a `PopulationConfig`;
// saving a name again replaces it in its place), GET "/api/corvane/config" (all of them, in
// the order first saved) and GET "/api/corvane/config/{name}". Recipes: POST
// "/api/recipe/export" {corvanePopulationConfig, title} answers {link, recipeId}, and the link,
// GET "/api/recipe/{recipeId}", answers {recipeId, title, corvanePopulationConfig}.
#include "population_state.hpp"
#include "routes.hpp"

namespace corvane_standins::bridge {

// `state` must outlive the routes; `port` goes into the recipe links.
void add_config_routes(Routes& routes, PopulationState& state, int port);

}  // namespace corvane_standins::bridge
