/*
 * Reads whole-second Unix time from a test-replaceable seam or the system clock, and does
 * saturating differences and sums on it, so extreme expiry values clamp to the int64 range instead
 * of overflowing.
 */
#include "tokens/clock.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace corvane_desktop::tokens {
namespace {

std::mutex clock_mutex;
ClockSeams& clock_seams() {
  static ClockSeams seams;
  return seams;
}

}  // namespace

std::int64_t now_unix_seconds() {
  {
    std::lock_guard lock(clock_mutex);
    // The seam is read and called under the lock, so a test swapping it cannot race with a read.
    if (clock_seams().now) return clock_seams().now();
  }
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t seconds_until(std::int64_t expires_at) {
  std::int64_t left = 0;
  if (__builtin_sub_overflow(expires_at, now_unix_seconds(), &left)) {
    return expires_at < 0 ? INT64_MIN : INT64_MAX;
  }
  return left;
}

std::int64_t now_plus(std::int64_t seconds) {
  std::int64_t at = 0;
  if (__builtin_add_overflow(now_unix_seconds(), seconds, &at)) {
    return seconds < 0 ? INT64_MIN : INT64_MAX;
  }
  return at;
}

void set_clock_seams_for_tests(ClockSeams seams) {
  std::lock_guard lock(clock_mutex);
  clock_seams() = std::move(seams);
}

}  // namespace corvane_desktop::tokens
