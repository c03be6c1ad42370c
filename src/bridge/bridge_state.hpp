#pragma once
// Everything the host knows about the Bridge: status, connection and the child it started.
// Each part has its own lock; no code holds two of them at once.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>

#include "base/locked.hpp"
#include "bridge/bridge_child.hpp"
#include "bridge/retry_join.hpp"

namespace corvane_desktop::bridge {

struct Starting {};
struct Healthy {};
struct Failed {
  std::string message;
};
struct Stopped {};
using BridgeStatus = std::variant<Starting, Healthy, Failed, Stopped>;

enum class BridgeMode { Service = 0, Sidecar = 1 };

struct BridgeConnection {
  BridgeMode mode = BridgeMode::Sidecar;
  std::string api_base;
};

inline constexpr int kDefaultBridgePort = 5102;
std::string loopback_base(int port);  // "http://localhost:{port}", the service's bases
// "http://127.0.0.1:{port}": the address whose port was tested, never [::1] where someone else
// may listen.
std::string child_base(int port);

class BridgeState {
 public:
  BridgeState();

  BridgeStatus status() const { return status_.get(); }
  void set_status(BridgeStatus status);

  // Writes the status for `run` unless a later run has begun; answers whether it did. So a
  // health loop of an earlier run never writes over what a later start or stop wrote.
  bool set_status_of_run(RunToken run, BridgeStatus status);
  // True while no later run has begun.
  bool is_latest(RunToken run) const { return run >= child_.latest_run(); }

  BridgeConnection connection() const { return connection_.get(); }
  void set_connection(BridgeConnection connection) { connection_.set(std::move(connection)); }

  BridgeChild& child() { return child_; }
  RetryJoin& retries() { return retries_; }

 private:
  corvane_base::Locked<BridgeStatus> status_{Stopped{}};
  corvane_base::Locked<BridgeConnection> connection_;
  BridgeChild child_;
  RetryJoin retries_;
};

const char* mode_name(BridgeMode mode);
// Compact JSON of the two commands: {"type":...} and {"mode":...,"apiBase":...}.
nlohmann::ordered_json status_json(const BridgeStatus& status);
nlohmann::ordered_json connection_json(const BridgeConnection& connection);

}  // namespace corvane_desktop::bridge
