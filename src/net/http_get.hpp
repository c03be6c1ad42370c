#pragma once
// One GET through a fresh HTTP client whose body is handed over piece by piece as it arrives,
// never held whole. No proxy: it is meant for services on this machine.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace corvane_desktop::net {

// Takes the next piece of the body; false stops the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

struct StreamedAnswer {
  long status = 0;
  // The sink stopped the transfer.
  bool stopped = false;
};

struct GetFailure {
  std::string message;
  // The connection was refused (nothing listens there).
  bool refused = false;
};

// The answer once its body has ended (or the sink stopped it); a failure when no answer came,
// the body broke off, or `time_limit` passed.
corvane_base::Expected<StreamedAnswer, GetFailure> get_streamed(
    const std::string& url, std::chrono::milliseconds time_limit, const BodySink& sink);

}  // namespace corvane_desktop::net
