#pragma once
// Per-command rate limit: at most 10 admitted calls of one command name within any second.
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop {

inline constexpr std::size_t kMaxCallsPerSecond = 10;

struct RateLimitState {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  // Command name -> instants of its admitted calls, in the order of admission.
  std::map<std::string, std::vector<Clock::time_point>, std::less<>> calls;
};

// Admits the call, or refuses it with "rate-limited: max 10 calls/sec for `{command}`".
// A refused call is not recorded.
Status check_rate_limit(RateLimitState& state, std::string_view command);
// The same, at a given instant.
Status check_rate_limit(RateLimitState& state, std::string_view command,
                        RateLimitState::Clock::time_point now);

}  // namespace corvane_desktop
