#pragma once
// POST "/api/corvane/learn" {sampleSize}, which learns a profile of the current schema (in
// about a second, so that progress can be seen), and GET "/api/corvane/profiles", the learned
// profiles, newest first.
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `state` must outlive the routes.
void add_learn_routes(Routes& routes, PopulationState& state);

}  // namespace corvane_standins::bridge
