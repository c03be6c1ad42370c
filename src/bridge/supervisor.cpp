#include "bridge/supervisor.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "bridge/bridge_state.hpp"
#include "bridge/child_spawn.hpp"
#include "bridge/discovery.hpp"
#include "bridge/http_probe.hpp"
#include "bridge/port_choice.hpp"
#include "platform/brand_folder.hpp"
#include "platform/environment.hpp"
#include "platform/opener.hpp"
#include "runtime/runtime.hpp"

namespace corvane_desktop::bridge {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartProbeTimeout = 2000ms;
// A single health probe may wait this long; the 30 s limit is tested only between probes.
constexpr auto kHealthProbeTimeout = 5000ms;
constexpr auto kHealthPause = 2000ms;
constexpr auto kHealthLimit = 30s;
constexpr int kServiceApiPort = 5000;

bool probe_answers(const std::string& url) {
  auto probe = HttpProbe::create(kStartProbeTimeout);
  return probe && probe->succeeds(url);
}

constexpr const char* kSuperseded = "Bridge start superseded by a later start or stop";

// One start run: its status writes and events count only while no later run has begun.
struct Run {
  const AppHandlePtr& app;
  BridgeState& state;
  std::uint64_t number;

  bool current() const { return state.is_current(number); }

  Status ready() const {
    if (!state.set_status_of_run(number, Healthy{})) return Error{kSuperseded};
    app->emit("bridge-ready", nullptr);
    return {};
  }

  Status failure(std::string message) const {
    if (state.set_status_of_run(number, Failed{message})) app->emit("bridge-error", message);
    return Error{std::move(message)};
  }
};

std::optional<std::string> ended_child_in_slot(BridgeState& state) {
  std::lock_guard lock(state.child_lock());
  auto& slot = state.child_unlocked();
  if (!slot) return std::nullopt;
  return ended_child_message(*slot);
}

Status watch_health(const Run& run, std::uint16_t port, const SupervisorSeams& seams) {
  auto probe = HttpProbe::create(kHealthProbeTimeout);
  if (!probe) {
    std::fprintf(stderr, "cannot create the HTTP client of the Bridge health check\n");
    std::abort();
  }
  const std::string url = "http://localhost:" + std::to_string(port) + "/api/health";
  const auto start = seams.now();
  for (;;) {
    // A later run owns the slot and the status now.
    if (!run.current()) return Error{kSuperseded};
    if (seams.now() - start > kHealthLimit) {
      return run.failure("Health check timed out after 30 seconds");
    }
    if (probe->succeeds(url)) return run.ready();
    if (!run.current()) return Error{kSuperseded};
    if (auto ended = ended_child_in_slot(run.state)) return run.failure(*ended);
    seams.sleep(kHealthPause);
  }
}

}  // namespace

SupervisorSeams system_seams() {
  return {[] { return std::chrono::steady_clock::now(); }, runtime::sleep_for, 5050,
          system_search_places()};
}

Status start_bridge(const AppHandlePtr& app) { return start_bridge(app, system_seams()); }

Status start_bridge(const AppHandlePtr& app, const SupervisorSeams& seams) {
  auto& state = app->states().get<BridgeState>();
  const Run run{app, state, state.begin_run()};

  if (auto record = read_discovery(discovery_path()); record && discovery_accepted(*record)) {
    if (probe_answers(record->api_base + "/api/ai/health")) {
      state.set_connection({BridgeMode::Service, record->api_base});
      return run.ready();
    }
  }

  auto port = choose_bridge_port();
  if (!port) return Error{port.error()};

  if (probe_answers(loopback_base(seams.service_probe_port) + "/")) {
    state.set_connection({BridgeMode::Service, loopback_base(kServiceApiPort)});
    return run.ready();
  }
  state.set_connection({BridgeMode::Sidecar, loopback_base(*port)});

  auto executable =
      find_bridge_executable(platform::unicode_env("ALDREM_BRIDGE_BIN"), seams.places);
  if (!executable) return Error{executable.error()};

  auto child = spawn_bridge(*executable, *port, bridge_log_path());
  if (!child) return Error{child.error()};
  {
    // An earlier record is dropped here; its process is left running.
    std::lock_guard lock(state.child_lock());
    state.child_unlocked() = std::move(child).value();
  }
  if (!state.set_status_of_run(run.number, Starting{})) return Error{kSuperseded};
  return watch_health(run, *port, seams);
}

void stop_bridge(const AppHandlePtr& app) {
  auto& state = app->states().get<BridgeState>();
  // Begun before the child goes, so that no earlier health loop reports its end.
  const std::uint64_t run = state.begin_run();
  {
    std::lock_guard lock(state.child_lock());
    auto& slot = state.child_unlocked();
    if (slot) {
      ChildProcess child = std::move(*slot);
      slot.reset();
      terminate_and_wait(child);
    }
  }
  state.set_status_of_run(run, Stopped{});
}

Status retry_bridge(const AppHandlePtr& app) { return retry_bridge(app, system_seams()); }

Status retry_bridge(const AppHandlePtr& app, const SupervisorSeams& seams) {
  stop_bridge(app);
  return start_bridge(app, seams);
}

std::filesystem::path bridge_log_path() {
  const auto folder = platform::brand_logs_folder();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder / "bridge.log";
}

Status open_bridge_logs() {
  // The opener takes files by absolute path; the brand folder may be relative.
  std::error_code error;
  auto path = bridge_log_path();
  if (auto absolute = std::filesystem::absolute(path, error); !error) path = absolute;
  auto opened = platform::open_with_system(path.string());
  if (!opened) return Error{"Cannot open log file: " + opened.error()};
  return {};
}

}  // namespace corvane_desktop::bridge
