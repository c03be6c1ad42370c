/*
 * Stands in for learning a profile. The sample size is checked, and the table count and source are
 * read from the shared state under its lock. The handler then waits 800 ms without the lock, and
 * finally names, records and stores the profile under the lock again. Profiles are listed newest
 * first by walking the list backwards.
 */
#include "schema/learn_routes.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "common/utc_clock.hpp"
#include "population/population_file.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::uint64_t kMaxSampleSize = 100000;
constexpr auto kLearningTime = std::chrono::milliseconds(800);

// A whole number from 1 to kMaxSampleSize, else nullopt.
std::optional<std::size_t> sample_size(const nlohmann::json& body) {
  const auto value = body.find("sampleSize");
  // A missing sampleSize gets the same validation error as a bad one.
  if (value == body.end()) return std::nullopt;
  const auto number = whole_number(*value, 1, kMaxSampleSize);
  if (!number) return std::nullopt;
  return static_cast<std::size_t>(*number);
}

nlohmann::json profile_json(const LearnedProfile& profile) {
  return {{"name", profile.name},
          {"tableCount", profile.table_count},
          {"rowCount", profile.row_count},
          {"createdAt", profile.created_at}};
}

Reply learn(const Call& call, PopulationState& state) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const auto size = sample_size(body.value());
  if (!size) return validation_error("sampleSize must be a whole number from 1 to 100000");
  std::size_t tables = 0;
  std::string source;
  {
    std::lock_guard lock(state.mutex);
    if (!state.schema) {
      return error_reply(409, "NO_SCHEMA", "Load or connect a schema before learning");
    }
    tables = state.schema->tables.size();
    source = state.source;
  }
  // The lock is released during the wait so other routes are not held up; if the schema changes
  // meanwhile, the profile keeps the counts read before.
  std::this_thread::sleep_for(kLearningTime);
  // Up to sampleSize rows read from each table.
  LearnedProfile profile{"", tables, *size * tables, utc_now()};
  {
    std::lock_guard lock(state.mutex);
    // The counter rises under the lock, so concurrent learns get distinct names, such as
    // "connected-profile-3".
    profile.name = source + "-profile-" + std::to_string(++state.learned);
    state.profiles.push_back(profile);
    keep_profiles(state);
  }
  return ok_reply(nlohmann::json{{"profile", profile_json(profile)}});
}

Reply profiles(PopulationState& state) {
  nlohmann::json list = nlohmann::json::array();
  std::lock_guard lock(state.mutex);
  for (auto it = state.profiles.rbegin(); it != state.profiles.rend(); ++it) {
    list.push_back(profile_json(*it));
  }
  return ok_reply(std::move(list));
}

}  // namespace

void add_learn_routes(Routes& routes, PopulationState& state) {
  routes.add("POST", "/api/corvane/learn",
             [&state](const Call& call) { return learn(call, state); });
  routes.add("GET", "/api/corvane/profiles", [&state](const Call&) { return profiles(state); });
}

}  // namespace corvane_standins::bridge
