#pragma once
// The current time for token expiry: the system clock in UTC, whole seconds since the epoch.
#include <cstdint>
#include <functional>

namespace corvane_desktop::tokens {

std::int64_t now_unix_seconds();

// Saturating arithmetic on times, so that extreme stored values cannot overflow.
std::int64_t seconds_until(std::int64_t expires_at);  // expires_at - now
std::int64_t now_plus(std::int64_t seconds);

// What tests replace; a default record is the system's behaviour.
struct ClockSeams {
  // The current time in whole seconds since the epoch; empty: the system clock.
  std::function<std::int64_t()> now;
};
void set_clock_seams_for_tests(ClockSeams seams);

}  // namespace corvane_desktop::tokens
