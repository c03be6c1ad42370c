#include "bridge/supervisor.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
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

// What one start run may still report: its status writes and events count only while no later
// run has written the status.
struct Report {
  const AppHandlePtr& app;
  BridgeState& state;
  RunToken run;

  Status ready() const {
    if (!state.set_status_of_run(run, Healthy{})) return Error{kSuperseded};
    app->emit("bridge-ready", nullptr);
    return {};
  }

  Status failure(std::string message) const {
    if (state.set_status_of_run(run, Failed{message})) app->emit("bridge-error", message);
    return Error{std::move(message)};
  }
};

// The line that tells a start which ended before any child ran. Such a start leaves no output
// of a child in the log, so its reason is written there and to the terminal.
std::string start_failure_line(const std::string& message) {
  return "Corvane could not start the Bridge: " + message + "\n";
}

// A start that ended before any child ran: its reason goes to the log and to standard error,
// and becomes the status unless the slot holds an earlier start's child, which its own loop
// still reports on.
Status failed_before_spawn(const AppHandlePtr& app, BridgeState& state, std::string message) {
  const std::string line = start_failure_line(message);
  std::fputs(line.c_str(), stderr);
  std::ofstream(bridge_log_path(), std::ios::app | std::ios::binary) << line;
  if (auto run = state.child().begin_run_if_empty()) {
    return Report{app, state, *run}.failure(std::move(message));
  }
  return Error{std::move(message)};
}

// A Bridge that answered without a child of ours: its connection, then Healthy.
Status found_running(const AppHandlePtr& app, BridgeState& state, BridgeConnection connection) {
  state.set_connection(std::move(connection));
  return Report{app, state, state.child().begin_run()}.ready();
}

// Watches only the child that this run put into the slot. An earlier run is not cancelled by
// a stop or a later spawn, but once its child has left the slot it has nothing to watch and
// ends without reporting.
Status watch_health(const Report& report, std::uint16_t port, const SupervisorSeams& seams) {
  auto probe = HttpProbe::create(kHealthProbeTimeout);
  if (!probe) {
    std::fprintf(stderr, "cannot create the HTTP client of the Bridge health check\n");
    std::abort();
  }
  BridgeChild& child = report.state.child();
  const std::string url = child_base(port) + "/api/health";
  const auto start = seams.now();
  for (;;) {
    if (!child.holds(report.run) || !report.state.is_latest(report.run)) {
      return Error{kSuperseded};
    }
    if (seams.now() - start > kHealthLimit) {
      return report.failure("Health check timed out after 30 seconds");
    }
    if (probe->succeeds(url)) return report.ready();
    if (auto ended = child.ended(report.run)) return report.failure(*ended);
    seams.sleep(kHealthPause);
  }
}

// Reaps the child of `run` as soon as it ends, so it never lingers as a zombie. Its health loop,
// if still running, reports the exit; once that loop has ended nothing else reports it.
void watch_exit(const AppHandlePtr& app, pid_t pid, RunToken run) {
  app->watch_child_exit(pid, [weak = std::weak_ptr<AppHandle>(app), run] {
    if (auto app = weak.lock()) (void)app->states().get<BridgeState>().child().ended(run);
  });
}

// stop_bridge, then start_bridge to its end.
Status restart(const AppHandlePtr& app, const SupervisorSeams& seams) {
  stop_bridge(app);
  return start_bridge(app, seams);
}

}  // namespace

Status start_bridge(const AppHandlePtr& app, const SupervisorSeams& seams) {
  auto& state = app->states().get<BridgeState>();

  if (auto record = read_discovery(discovery_path()); record && discovery_accepted(*record)) {
    if (probe_answers(record->api_base + "/api/ai/health")) {
      return found_running(app, state, {BridgeMode::Service, record->api_base});
    }
  }

  auto port = choose_bridge_port(seams.preferred_port);
  if (!port) return failed_before_spawn(app, state, port.error());

  if (probe_answers(loopback_base(seams.service_probe_port) + "/")) {
    return found_running(app, state, {BridgeMode::Service, loopback_base(kServiceApiPort)});
  }
  state.set_connection({BridgeMode::Sidecar, child_base(*port)});

  auto executable =
      find_bridge_executable(platform::unicode_env("ALDREM_BRIDGE_BIN"), seams.places);
  if (!executable) return failed_before_spawn(app, state, executable.error());

  auto spawned = spawn_bridge(*executable, *port, bridge_log_path());
  if (!spawned) return failed_before_spawn(app, state, spawned.error());
  const pid_t pid = spawned->pid();
  auto replaced = state.child().replace(std::move(spawned).value());
  // A child of an earlier start that is still in the slot is ours to end: only one runs.
  if (replaced.displaced) terminate_and_wait(*replaced.displaced);
  watch_exit(app, pid, replaced.run);
  const Report report{app, state, replaced.run};
  if (!state.set_status_of_run(report.run, Starting{})) return Error{kSuperseded};
  return watch_health(report, *port, seams);
}

void stop_bridge(const AppHandlePtr& app) {
  auto& state = app->states().get<BridgeState>();
  // Taken as a run of its own, so that no earlier health loop reports after the stop.
  auto taken = state.child().take();
  if (taken.child) terminate_and_wait(*taken.child);
  state.set_status_of_run(taken.run, Stopped{});
}

Status retry_bridge(const AppHandlePtr& app, const SupervisorSeams& seams) {
  auto& retries = app->states().get<BridgeState>().retries();
  if (auto under_way = retries.join()) return under_way->get();
  Status answer = restart(app, seams);
  retries.finish(answer);
  return answer;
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
