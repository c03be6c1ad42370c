#include "bridge/bridge_state.hpp"

#include <sys/wait.h>

#include <utility>

namespace corvane_desktop::bridge {

std::string loopback_base(int port) { return "http://localhost:" + std::to_string(port); }

BridgeState::BridgeState()
    : connection_(BridgeConnection{BridgeMode::Sidecar, loopback_base(kDefaultBridgePort)}) {}

void BridgeState::set_status(BridgeStatus status) {
  status_.with([&](StatusPart& part) { part.status = std::move(status); });
}

std::uint64_t BridgeState::begin_run() {
  return status_.with([](StatusPart& part) { return ++part.run; });
}

bool BridgeState::is_current(std::uint64_t run) const {
  return status_.with([run](const StatusPart& part) { return run == part.run; });
}

bool BridgeState::set_status_of_run(std::uint64_t run, BridgeStatus status) {
  return status_.with([&](StatusPart& part) {
    if (run != part.run) return false;
    part.status = std::move(status);
    return true;
  });
}

const char* mode_name(BridgeMode mode) {
  return mode == BridgeMode::Service ? "service" : "sidecar";
}

nlohmann::ordered_json status_json(const BridgeStatus& status) {
  nlohmann::ordered_json out;
  struct Visitor {
    nlohmann::ordered_json& out;
    void operator()(const Starting&) { out["type"] = "Starting"; }
    void operator()(const Healthy&) { out["type"] = "Healthy"; }
    void operator()(const Failed& failed) {
      out["type"] = "Failed";
      out["message"] = failed.message;
    }
    void operator()(const Stopped&) { out["type"] = "Stopped"; }
  };
  std::visit(Visitor{out}, status);
  return out;
}

nlohmann::ordered_json connection_json(const BridgeConnection& connection) {
  nlohmann::ordered_json out;
  out["mode"] = mode_name(connection.mode);
  out["apiBase"] = connection.api_base;
  return out;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), wait_status_(std::exchange(other.wait_status_, {})) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
    pid_ = std::exchange(other.pid_, -1);
    wait_status_ = std::exchange(other.wait_status_, {});
  }
  return *this;
}

// A child still held here has not been waited for: reap it if it has ended, so it leaves no
// zombie. One still running is left alone.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

}  // namespace corvane_desktop::bridge
