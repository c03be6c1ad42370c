#pragma once
// httplib listeners that run on threads of their own while the main thread waits for SIGTERM
// or SIGINT. Order of use: block_stop_signals, bind the servers, start_listeners, announce the
// address, wait_for_stop, then std::_Exit.
#include <httplib.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/stop_signals.hpp"

namespace corvane_standins {

struct Listener {
  std::string label;  // "127.0.0.1:5102", "[::1]:5102"
  std::unique_ptr<httplib::Server> server;
};

// Listening sockets: reusable after TIME_WAIT, but never shared with another listener on the
// same port (httplib's default would set SO_REUSEPORT).
void listener_socket_options(socket_t sock);

// Runs each listener's loop on a detached thread and waits until all of them accept. A loop
// that does not start, or ends before the stop, ends the process with code 1; `name` begins
// the messages written to stderr.
void start_listeners(const std::vector<Listener>& listeners, std::string_view name);

// Waits for SIGTERM or SIGINT, closes the listeners and gives answers in flight a short grace.
// Answers the signal number. Workers that are still busy (an idle keep-alive connection, an
// answer held back on purpose) are not waited for: the caller ends the process with _Exit.
int wait_for_stop(const std::vector<Listener>& listeners);

}  // namespace corvane_standins
