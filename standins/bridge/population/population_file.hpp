#pragma once
// What the population endpoints hold, kept in `PopulationState::folder` so that it outlives a
// restart as the jobs do: the current schema with where it came from ("schema.json"), the
// learned profiles with the count that names them ("profiles.json") and the saved
// configurations ("configs.json"). Each file is written whole on every change
// (core/data_file.hpp); one that cannot be read is moved aside and reported, and its part starts
// empty. Recipes and the last dry run stay in memory.
#include "population/population_state.hpp"

namespace corvane_standins::bridge {

// Fills `state` from its folder; before any route runs. Nothing when the folder is empty.
void load_population_state(PopulationState& state);

// Each writes its part of `state`, with the lock held; a failure is reported on the standard
// error and changes nothing else.
void keep_schema(const PopulationState& state);
void keep_profiles(const PopulationState& state);
void keep_configs(const PopulationState& state);

}  // namespace corvane_standins::bridge
