#pragma once
// Saved configurations, kept in the data folder (population/population_file.hpp): POST
// "/api/corvane/config" (a `PopulationConfig`; saving a name again replaces it in its place),
// GET "/api/corvane/config" (all of them, in the order first saved) and GET
// "/api/corvane/config/{name}". Recipes, kept in memory: POST "/api/recipe/export"
// {corvanePopulationConfig, title} answers {link, recipeId}, and the link, GET
// "/api/recipe/{recipeId}", answers {recipeId, title, corvanePopulationConfig}.
#include <nlohmann/json.hpp>

#include "common/expected.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// A `PopulationConfig` as sent, checked; the first field that is wrong gives the
// VALIDATION_ERROR answer.
Expected<SavedConfig, Reply> read_saved_config(const nlohmann::json& body);

// The `PopulationConfig` of a saved configuration.
nlohmann::ordered_json saved_config_json(const SavedConfig& config);

// `state` must outlive the routes; `port` goes into the recipe links.
void add_config_routes(Routes& routes, PopulationState& state, int port);

}  // namespace corvane_standins::bridge
