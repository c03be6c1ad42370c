// Stand-in Bridge: listens on 127.0.0.1 and ::1 at ALDREM_BRIDGE_PORT (default 5102) and
// answers the Bridge's health endpoints and its schema, library and learning endpoints; ends
// with exit code 0 on SIGTERM or SIGINT.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/listeners.hpp"
#include "connect_routes.hpp"
#include "health_routes.hpp"
#include "learn_routes.hpp"
#include "library_routes.hpp"
#include "population_state.hpp"
#include "router.hpp"
#include "sample_library.hpp"
#include "schema_routes.hpp"
#include "server_setup.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr int kDefaultPort = 5102;
// Above the 1 MiB a DDL script may have, so that a larger one still gets its envelope.
constexpr std::size_t kMaxRequestBody = 8 * 1024 * 1024;

std::optional<int> read_port() {
  const char* text = std::getenv("ALDREM_BRIDGE_PORT");
  if (text == nullptr || *text == '\0') return kDefaultPort;
  const std::string_view value(text);
  int port = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
  if (error != std::errc() || end != value.data() + value.size() || port < 1 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

std::string read_mode() {
  const char* mode = std::getenv("ALDREM_BRIDGE_REGISTRY_MODE");
  return mode != nullptr && *mode != '\0' ? mode : "standalone";
}

// Whether this machine has an IPv6 loopback to listen on at all.
bool ipv6_loopback_available() {
  const int sock = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return false;
  sockaddr_in6 address{};
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  const bool bound = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  close(sock);
  return bound;
}

int run() {
  const std::optional<int> port = read_port();
  if (!port) {
    std::fprintf(stderr, "Aldrem.Bridge: ALDREM_BRIDGE_PORT must be a port number (1-65535)\n");
    return 2;
  }

  auto library = build_library(library_sources());
  if (!library) {
    std::fprintf(stderr, "Aldrem.Bridge: %s\n", library.error().c_str());
    return 1;
  }

  block_stop_signals();

  PopulationState state;
  Routes routes;
  add_health_routes(routes, BridgeInfo{BRIDGE_STANDIN_VERSION, read_mode()});
  add_library_routes(routes, library.value(), state);
  add_schema_routes(routes, state);
  add_connect_routes(routes, library.value(), state);
  add_learn_routes(routes, state);

  std::vector<Listener> listeners;
  const std::string port_text = std::to_string(*port);
  for (const std::string host : {"127.0.0.1", "::1"}) {
    const bool ipv6 = host == "::1";
    if (ipv6 && !ipv6_loopback_available()) {
      std::fprintf(stderr, "Aldrem.Bridge: no IPv6 loopback on this machine, IPv4 only\n");
      continue;
    }
    const std::string label = ipv6 ? "[" + host + "]:" + port_text : host + ":" + port_text;
    auto server = std::make_unique<httplib::Server>();
    serve_routes(*server, routes);
    server->set_payload_max_length(kMaxRequestBody);
    if (!server->bind_to_port(host, *port)) {
      std::fprintf(stderr, "Aldrem.Bridge: cannot listen on %s\n", label.c_str());
      return 1;
    }
    listeners.push_back(Listener{label, std::move(server)});
  }

  start_listeners(listeners, "Aldrem.Bridge");
  std::string addresses;
  for (const auto& listener : listeners) {
    addresses += (addresses.empty() ? "http://" : " and http://") + listener.label;
  }
  std::printf("Aldrem.Bridge stand-in listening on %s\n", addresses.c_str());
  std::fflush(stdout);

  const int signal_number = wait_for_stop(listeners);
  std::printf("Aldrem.Bridge stand-in stopped (signal %d)\n", signal_number);
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace
}  // namespace corvane_standins::bridge

int main() { return corvane_standins::bridge::run(); }
