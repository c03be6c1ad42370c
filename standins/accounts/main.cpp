// Stand-in account service (--service account) or authentication service (--service auth):
// listens on 127.0.0.1 only, prints "listening on http://127.0.0.1:PORT" as its first line
// and ends with exit code 0 on SIGTERM or SIGINT. It writes no request, header or token.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "account_routes.hpp"
#include "auth_routes.hpp"
#include "common/listeners.hpp"
#include "options.hpp"
#include "service.hpp"

namespace corvane_standins::accounts {
namespace {

constexpr const char* kName = "aldrem-account-standin";
constexpr const char* kHost = "127.0.0.1";

// The port bound on 127.0.0.1 (a free one for 0), or -1.
int bind_loopback(httplib::Server& server, int port) {
  if (port == 0) return server.bind_to_any_port(kHost);
  return server.bind_to_port(kHost, port) ? port : -1;
}

int run(int argc, char** argv) {
  auto parsed = parse_options(argc, argv);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s: %s\n%s", kName, error->c_str(), kUsage);
    return 2;
  }
  const Options options = std::get<Options>(std::move(parsed));

  block_stop_signals();

  const AccountConfig account{options.auto_approve, options.auth_url, options.publishable_key,
                              options.token_lifetime};
  const AuthConfig auth{options.publishable_key, options.token_lifetime};
  RelayTokens relay_tokens;
  Control control;
  const Routes routes =
      options.role == Role::kAccount ? account_routes(account, relay_tokens) : auth_routes(auth);
  auto server = std::make_unique<httplib::Server>();
  serve_service(*server, routes, control);
  const int port = bind_loopback(*server, options.port);
  if (port < 0) {
    std::fprintf(stderr, "%s: cannot listen on %s:%d\n", kName, kHost, options.port);
    return 1;
  }
  std::vector<Listener> listeners;
  listeners.push_back(Listener{std::string(kHost) + ":" + std::to_string(port), std::move(server)});
  start_listeners(listeners, kName);
  std::printf("listening on http://%s\n", listeners.front().label.c_str());
  std::fflush(stdout);

  // The connections' threads are not waited for: answers in flight, held-back ones included,
  // end with the process.
  wait_for_stop(listeners);
  std::_Exit(0);
}

}  // namespace
}  // namespace corvane_standins::accounts

int main(int argc, char** argv) { return corvane_standins::accounts::run(argc, argv); }
