#include "app/rate_limit.hpp"

#include <algorithm>

namespace corvane_desktop {

Status check_rate_limit(RateLimitState& state, std::string_view command) {
  return check_rate_limit(state, command, RateLimitState::Clock::now());
}

Status check_rate_limit(RateLimitState& state, std::string_view command,
                        RateLimitState::Clock::time_point now) {
  std::lock_guard lock(state.mutex);
  auto it = state.calls.find(command);
  if (it == state.calls.end()) it = state.calls.try_emplace(std::string(command)).first;
  auto& instants = it->second;
  // An instant of age exactly one second is gone; one not older than now counts as age zero.
  std::erase_if(instants, [now](auto instant) { return now - instant >= std::chrono::seconds(1); });
  if (instants.size() >= kMaxCallsPerSecond) {
    return Error{"rate-limited: max " + std::to_string(kMaxCallsPerSecond) + " calls/sec for `" +
                 std::string(command) + "`"};
  }
  instants.push_back(now);
  return {};
}

}  // namespace corvane_desktop
