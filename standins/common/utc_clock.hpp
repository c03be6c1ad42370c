#pragma once
// The current time as the stand-ins write it in their answers. Header only, so that tests
// comparing against it need no stand-in library.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace corvane_standins {

// Whole seconds since 1970-01-01T00:00:00Z.
inline std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "2024-05-01T12:00:00Z", to the second.
inline std::string utc_time(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

inline std::string utc_now() { return utc_time(now_seconds()); }

}  // namespace corvane_standins
