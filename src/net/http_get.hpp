#pragma once
// One GET whose body is handed over piece by piece as it arrives, never held whole.
#include <chrono>
#include <string>

#include "net/http_stream.hpp"

namespace corvane_desktop::net {

// The answer once its body has ended (or the sink stopped it); a failure when no answer came,
// the body broke off, or `time_limit` passed.
corvane_base::Expected<StreamedAnswer, GetFailure> get_streamed(
    const std::string& url, std::chrono::milliseconds time_limit, const BodySink& sink);

}  // namespace corvane_desktop::net
