/*
 * Turns a population summary into its analytics JSON: the totals as plain numbers, and each tally
 * list as an object from label to count in the summary's order. A label that repeats within a list
 * keeps its first position but takes the last count.
 */
#include "population/population_generator.hpp"

namespace corvane_standins::bridge {
namespace {

nlohmann::ordered_json distribution(const std::vector<Tally>& tallies) {
  nlohmann::ordered_json object = nlohmann::ordered_json::object();
  for (const auto& tally : tallies) object[tally.label] = tally.count;
  return object;
}

}  // namespace

nlohmann::ordered_json analytics_json(const PopulationSummary& summary) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["totalPatients"] = summary.total_patients;
  json["totalDiagnoses"] = summary.total_diagnoses;
  json["totalLabResults"] = summary.total_lab_results;
  json["ageGroupDistribution"] = distribution(summary.age_groups);
  json["sexDistribution"] = distribution(summary.sexes);
  json["raceDistribution"] = distribution(summary.races);
  json["topDiagnoses"] = distribution(summary.top_diagnoses);
  return json;
}

}  // namespace corvane_standins::bridge
