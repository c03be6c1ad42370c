/*
 * Makes a streamed GET by passing send_streamed a bodiless request whose hooks hold only the body
 * sink.
 */
#include "net/http_get.hpp"

namespace corvane_desktop::net {

corvane_base::Expected<StreamedAnswer, GetFailure> get_streamed(
    const std::string& url, std::chrono::milliseconds time_limit, const BodySink& sink) {
  return send_streamed(StreamRequest{"GET", url, std::nullopt, time_limit},
                       StreamHooks{{}, sink, {}});
}

}  // namespace corvane_desktop::net
