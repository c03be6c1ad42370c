#include "tokens/clock.hpp"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace corvane_desktop::tokens {
namespace {

std::mutex clock_mutex;
std::function<std::int64_t()>& test_clock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

}  // namespace

std::int64_t now_unix_seconds() {
  {
    std::lock_guard lock(clock_mutex);
    if (test_clock()) return test_clock()();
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

void set_clock_for_tests(std::function<std::int64_t()> clock) {
  std::lock_guard lock(clock_mutex);
  test_clock() = std::move(clock);
}

}  // namespace corvane_desktop::tokens
