#pragma once
// The Bridge supervisor: find a running Bridge or start one as a child and watch its health;
// stop it, restart it, and open its log.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "app/app_handle.hpp"
#include "bridge/bridge_state.hpp"
#include "bridge/executable_search.hpp"
#include "errors/result.hpp"
#include "runtime/runtime.hpp"

namespace corvane_desktop::bridge {

// What tests replace; a default record is the system's behaviour. Passed along the call, as a
// start or retry carries it to its end.
struct SupervisorSeams {
  // The health loop's clock and pause.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  std::function<void(std::chrono::milliseconds)> sleep = runtime::sleep_for;
  std::uint16_t service_probe_port = 5050;
  std::uint16_t preferred_port = kDefaultBridgePort;  // the child's
  SearchPlaces places = system_search_places();       // of the executable
};

// Discovery file, port choice, service probe, executable search, then the child and its
// health loop. Success once a Bridge answers; otherwise the failure message. A start that ends
// before its child runs writes its reason to the Bridge log and to standard error, and sets it
// as the Failed status (with bridge-error) unless an earlier start's child is in the slot.
Status start_bridge(const AppHandlePtr& app, const SupervisorSeams& seams = {});

// Kills and waits for the child in the slot, if any, and sets the status Stopped.
void stop_bridge(const AppHandlePtr& app);

// stop_bridge, then start_bridge to its end. A retry asked for while another runs joins that
// one and answers what it answers.
Status retry_bridge(const AppHandlePtr& app, const SupervisorSeams& seams = {});

// Opens the Bridge log with the system opener: "Cannot open log file: {}" on failure.
Status open_bridge_logs();

// Brand folder, "logs", "bridge.log"; creates the logs folder first (failures ignored).
std::filesystem::path bridge_log_path();

}  // namespace corvane_desktop::bridge
