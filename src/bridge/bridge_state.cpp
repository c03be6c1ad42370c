#include "bridge/bridge_state.hpp"

#include <utility>

namespace corvane_desktop::bridge {

std::string loopback_base(int port) { return "http://localhost:" + std::to_string(port); }

std::string child_base(int port) { return "http://127.0.0.1:" + std::to_string(port); }

BridgeState::BridgeState()
    : connection_(BridgeConnection{BridgeMode::Sidecar, child_base(kDefaultBridgePort)}) {}

void BridgeState::set_status(BridgeStatus status) { status_.set(std::move(status)); }

bool BridgeState::set_status_of_run(RunToken run, BridgeStatus status) {
  return status_.with([&](BridgeStatus& held) {
    // is_latest reads the child's counter atomically without the slot lock. For example, run 4
    // writes nothing and returns false once run 5 has begun.
    if (!is_latest(run)) return false;
    held = std::move(status);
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
  // Each alternative sets only "type", except Failed, which also adds "message".
  std::visit(Visitor{out}, status);
  return out;
}

nlohmann::ordered_json connection_json(const BridgeConnection& connection) {
  nlohmann::ordered_json out;
  out["mode"] = mode_name(connection.mode);
  out["apiBase"] = connection.api_base;
  return out;
}

}  // namespace corvane_desktop::bridge
