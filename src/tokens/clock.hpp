#pragma once
// The current time for token expiry: the system clock in UTC, whole seconds since the epoch.
#include <cstdint>
#include <functional>

namespace corvane_desktop::tokens {

std::int64_t now_unix_seconds();

// Saturating arithmetic on times, so that extreme stored values cannot overflow.
std::int64_t seconds_until(std::int64_t expires_at);  // expires_at - now
std::int64_t now_plus(std::int64_t seconds);

// Tests fix the clock; an empty function restores the system clock.
void set_clock_for_tests(std::function<std::int64_t()> clock);

}  // namespace corvane_desktop::tokens
