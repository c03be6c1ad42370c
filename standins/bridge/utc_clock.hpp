#pragma once
// The current UTC time as the Bridge writes it in its answers.
#include <ctime>
#include <string>

namespace corvane_standins::bridge {

// "YYYY-MM-DDTHH:MM:SSZ", to the second.
inline std::string utc_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

}  // namespace corvane_standins::bridge
