/*
 * Runs httplib servers on detached threads and takes them down on a stop signal. start_listeners
 * starts each listen loop and polls until every server reports running. wait_for_stop blocks for
 * SIGTERM or SIGINT, sets the shared stopping flag, stops each server and polls briefly until they
 * report stopped. That flag lets a listen thread tell an expected end of its loop from a failure
 * that ends the process.
 */
#include "common/listeners.hpp"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace corvane_standins {
namespace {

constexpr auto kStartLimit = std::chrono::seconds(5);
// Time given to answers in flight once the listeners are closed.
constexpr auto kStopGrace = std::chrono::milliseconds(150);

std::atomic<bool> stopping{false};

// One deadline covers all listeners, checked every 2 ms; each listener does not get a fresh limit
// of its own.
bool wait_until(const std::vector<Listener>& listeners, bool running,
                std::chrono::steady_clock::duration limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (const auto& listener : listeners) {
    while (listener.server->is_running() != running) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  return true;
}

}  // namespace

void listener_socket_options(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

void start_listeners(const std::vector<Listener>& listeners, std::string_view name) {
  const std::string prefix(name);
  for (const auto& listener : listeners) {
    std::thread([server = listener.server.get(), label = listener.label, prefix] {
      server->listen_after_bind();
      // wait_for_stop sets stopping before calling stop(), so an ordinary shutdown returns quietly
      // here while any other end of the loop is fatal.
      if (stopping) return;
      std::fprintf(stderr, "%s: listener on %s ended\n", prefix.c_str(), label.c_str());
      std::_Exit(1);
    }).detach();
  }
  // stop() only takes effect on a running server, so wait for the loops before any signal.
  if (!wait_until(listeners, true, kStartLimit)) {
    std::fprintf(stderr, "%s: listeners did not start\n", prefix.c_str());
    std::_Exit(1);
  }
}

int wait_for_stop(const std::vector<Listener>& listeners) {
  const int signal_number = wait_for_stop_signal();
  stopping = true;
  for (const auto& listener : listeners) listener.server->stop();
  wait_until(listeners, false, kStopGrace);
  return signal_number;
}

}  // namespace corvane_standins
