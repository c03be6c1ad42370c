// Stand-in Bridge: listens on 127.0.0.1 and ::1 at ALDREM_BRIDGE_PORT (default 5102) and
// answers the Bridge's health endpoints, its schema, library and learning endpoints, the
// generation jobs with their files and analytics, saved configurations and recipes, and
// seeding (a PostgreSQL target is written, other targets get a dry write), and the assistant's
// settings and a scripted assistant with its background runs; the test controls of the jobs,
// the assistant and its settings are under "/control/".
// ALDREM_STANDIN_JOB_MS sets the least time a job runs (default 2500, 0: no pacing);
// ALDREM_STANDIN_AI_STEP_MS the time a background run takes per step (default 400). The
// jobs are kept in the "jobs" folder of the data folder (ALDREM_STANDIN_DATA_DIR, by default
// ~/.aldrem/bridge/standin), and the current schema, the learned profiles, the saved
// configurations and the assistant's settings (with the approval ceiling its tools obey,
// credentials left out) in its "state" folder, so that they outlive a restart. Ends with exit
// code 0 on SIGTERM or SIGINT.
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/ai_catalog_routes.hpp"
#include "assistant/ai_control_routes.hpp"
#include "assistant/ai_facts.hpp"
#include "assistant/ai_routes.hpp"
#include "assistant/ai_run_routes.hpp"
#include "assistant/ai_runs.hpp"
#include "assistant/ai_stream.hpp"
#include "common/listeners.hpp"
#include "jobs/config_routes.hpp"
#include "jobs/control_routes.hpp"
#include "jobs/generate_routes.hpp"
#include "jobs/job_file.hpp"
#include "jobs/job_store.hpp"
#include "jobs/seed_routes.hpp"
#include "population/population_file.hpp"
#include "population/population_state.hpp"
#include "routes/health_routes.hpp"
#include "routes/routes.hpp"
#include "routes/server_setup.hpp"
#include "schema/connect_routes.hpp"
#include "schema/learn_routes.hpp"
#include "schema/library_routes.hpp"
#include "schema/sample_library.hpp"
#include "schema/schema_routes.hpp"
#include "settings/ai_settings_routes.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr int kDefaultPort = 5102;
// Above the 1 MiB a DDL script may have, so that a larger one still gets its envelope.
constexpr std::size_t kMaxRequestBody = 8 * 1024 * 1024;

constexpr int kDefaultJobMs = 2500;
constexpr int kMaxJobMs = 10 * 60 * 1000;
constexpr int kDefaultStepMs = 400;

// The whole number in `name` from `low` to `high`: `fallback` when unset, nullopt when not.
std::optional<int> read_number(const char* name, int fallback, int low, int high) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const std::string_view value(text);
  int number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

// How long jobs take at least: the pending moment, then the paced running part.
std::optional<JobTiming> read_job_timing() {
  const auto ms = read_number("ALDREM_STANDIN_JOB_MS", kDefaultJobMs, 0, kMaxJobMs);
  if (!ms) return std::nullopt;
  JobTiming timing;
  timing.minimum = std::chrono::milliseconds(*ms);
  if (*ms == 0) timing.pending = std::chrono::milliseconds(0);
  return timing;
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
  const std::optional<int> port = read_number("ALDREM_BRIDGE_PORT", kDefaultPort, 1, 65535);
  if (!port) {
    std::fprintf(stderr, "Aldrem.Bridge: ALDREM_BRIDGE_PORT must be a port number (1-65535)\n");
    return 2;
  }
  const std::optional<JobTiming> timing = read_job_timing();
  if (!timing) {
    std::fprintf(stderr,
                 "Aldrem.Bridge: ALDREM_STANDIN_JOB_MS must be a number of milliseconds "
                 "(0-600000)\n");
    return 2;
  }

  const auto step_ms = read_number("ALDREM_STANDIN_AI_STEP_MS", kDefaultStepMs, 0, kMaxJobMs);
  if (!step_ms) {
    std::fprintf(stderr,
                 "Aldrem.Bridge: ALDREM_STANDIN_AI_STEP_MS must be a number of milliseconds "
                 "(0-600000)\n");
    return 2;
  }

  auto library = build_library(library_sources());
  if (!library) {
    std::fprintf(stderr, "Aldrem.Bridge: %s\n", library.error().message.c_str());
    return 1;
  }

  block_stop_signals();

  const std::filesystem::path data = standin_data_folder();
  PopulationState state;
  state.folder = data / "state";
  load_population_state(state);
  JobStore jobs(*timing, data / "jobs");
  AiSettingsModel ai_settings(data / "state" / "ai-settings.json");
  const PolicySource assistant_policy = [&ai_settings] { return ai_settings.assistant_policy(); };
  StreamFaults faults;
  CatalogState catalog;
  RunStore runs(std::chrono::milliseconds(*step_ms),
                [&state, &jobs] { return gather_facts(state, jobs); });
  Routes routes;
  add_health_routes(routes, BridgeInfo{BRIDGE_STANDIN_VERSION, read_mode()});
  add_library_routes(routes, library.value(), state);
  add_schema_routes(routes, state);
  add_connect_routes(routes, library.value(), state);
  add_learn_routes(routes, state);
  add_generate_routes(routes, state, jobs);
  add_config_routes(routes, state, *port);
  add_seed_routes(routes, jobs, state);
  add_control_routes(routes, jobs);
  add_ai_settings_routes(routes, ai_settings);
  add_ai_routes(routes, AssistantSources{state, jobs, assistant_policy, faults});
  add_ai_catalog_routes(routes, assistant_policy, catalog);
  add_ai_run_routes(routes, runs, assistant_policy, faults);
  add_ai_control_routes(routes, runs, faults);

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
