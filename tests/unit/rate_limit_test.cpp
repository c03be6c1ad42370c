/*
 * Checks check_rate_limit's sliding one-second budget per command name by replaying scripted
 * timelines against a fresh RateLimitState. Each Step gives a millisecond offset from one start
 * instant, a command name and whether the call should be admitted. times and join build these
 * timelines. The second test calls without an explicit instant and checks the refusal text.
 */
#include "app/rate_limit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane_desktop::commands {
namespace {

using std::chrono::milliseconds;

struct Step {
  int at_ms;  // offset from an arbitrary start instant
  const char* command;
  bool admitted;
};

// Copies of one step, so times(10, {0, ...}) is ten calls at the same instant.
std::vector<Step> times(int count, Step step) { return std::vector<Step>(count, step); }

// Concatenates in order, so a scenario reads as one timeline.
std::vector<Step> join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

struct Scenario {
  const char* title;
  std::vector<Step> steps;
};

// A recorded call counts while its age is under 1000 ms. In the second scenario, at 999 all ten
// calls are still counted. At 1000 the call from 0 has aged exactly a second and drops, freeing
// one slot. A second call at 1000 is refused because nine calls from 1 ms plus one from 1000 make
// ten.
TEST(RateLimit, AdmitsTenPerNamePerSecond) {
  const Scenario scenarios[] = {
      {"ten at one instant, the eleventh refused",
       join({times(10, {0, "get_session", true}), {{0, "get_session", false}}})},
      {"an instant of age exactly one second is gone",
       join({{{0, "get_session", true}},
             times(9, {1, "get_session", true}),
             {{999, "get_session", false}, {1000, "get_session", true}},
             // the nine calls at 1 ms are still younger than a second
             {{1000, "get_session", false}, {1001, "get_session", true}}})},
      {"refused calls are not recorded",
       join({times(10, {0, "get_session", true}), times(40, {500, "get_session", false}),
             times(10, {1000, "get_session", true})})},
      {"names have separate budgets",
       join({times(10, {0, "get_session", true}),
             times(10, {0, "sign_out", true}),
             {{0, "get_session", false}, {0, "sign_out", false}, {0, "start_relay", true}}})},
      {"a call recorded after the instant asked about counts as age zero",
       join({times(10, {5, "complete_relay", true}), {{0, "complete_relay", false}}})},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.title);
    // A new state per scenario keeps one scenario's calls out of the next one's budget.
    RateLimitState state;
    // Only an anchor: every step's instant is this plus its offset, so real time never enters.
    const auto start = RateLimitState::Clock::now();
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      const Step& step = scenario.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(check_rate_limit(state, step.command, start + milliseconds(step.at_ms)).ok(),
                step.admitted);
    }
  }
}

TEST(RateLimit, RefusalNamesLimitAndCommand) {
  RateLimitState state;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(check_rate_limit(state, "get_session").ok());
  const Status refused = check_rate_limit(state, "get_session");
  ASSERT_FALSE(refused.ok());
  // The text carries both the limit and the command name in backticks.
  EXPECT_EQ(refused.error(), "rate-limited: max 10 calls/sec for `get_session`");
}

}  // namespace
}  // namespace corvane_desktop::commands
