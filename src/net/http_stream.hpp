#pragma once
// One HTTP request through a fresh client whose answer is handed over as it arrives: the head
// once, then the body piece by piece, never held whole. It can be cancelled from another thread.
// No proxy: it is meant for services on this machine.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.hpp"

namespace corvane_desktop::net {

// Takes the next piece of the body; false stops the transfer.
using BodySink = std::function<bool(std::string_view piece)>;

struct StreamRequest {
  // "GET" or "POST".
  std::string method = "GET";
  std::string url;
  // Sent as application/json when set.
  std::optional<std::string> json_body;
  // None: no limit of the client's own.
  std::optional<std::chrono::milliseconds> time_limit;
};

struct StreamHooks {
  // Told the status once the whole head has arrived.
  std::function<void(long status)> on_head;
  BodySink on_body;
  // Asked now and then, also while the peer is silent; true ends the transfer.
  std::function<bool()> cancelled;
};

struct StreamedAnswer {
  long status = 0;
  // The sink or `cancelled` stopped the transfer.
  bool stopped = false;
};

struct GetFailure {
  std::string message;
  // The connection was refused (nothing listens there).
  bool refused = false;
};

// The answer once its body has ended (or was stopped); a failure when no answer came, the body
// broke off, or the time limit passed.
corvane_base::Expected<StreamedAnswer, GetFailure> send_streamed(const StreamRequest& request,
                                                                 const StreamHooks& hooks);

}  // namespace corvane_desktop::net
