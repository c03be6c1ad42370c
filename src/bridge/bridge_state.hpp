#pragma once
// Everything the host knows about the Bridge: status, connection and the child it started.
// Each part has its own lock; no code holds two of them at once.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "bridge/child_process.hpp"
#include "bridge/locked.hpp"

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
std::string loopback_base(int port);  // "http://localhost:{port}"

class BridgeState {
 public:
  BridgeState();

  BridgeStatus status() const { return status_.get().status; }
  void set_status(BridgeStatus status);

  // Each start and each stop begins a run; only the latest run may write the status, so a
  // health loop of an earlier start cannot overwrite what a later one wrote.
  std::uint64_t begin_run();
  bool is_current(std::uint64_t run) const;
  // Writes the status only while `run` is the latest; answers whether it did.
  bool set_status_of_run(std::uint64_t run, BridgeStatus status);
  BridgeConnection connection() const { return connection_.get(); }
  void set_connection(BridgeConnection connection) { connection_.set(std::move(connection)); }

  // The child slot: a replaced or taken child closes its handles when it goes.
  std::mutex& child_lock() { return child_mutex_; }
  std::optional<ChildProcess>& child_unlocked() { return child_; }

 private:
  struct StatusPart {
    BridgeStatus status = Stopped{};
    std::uint64_t run = 0;
  };
  Locked<StatusPart> status_;
  Locked<BridgeConnection> connection_;
  std::mutex child_mutex_;
  std::optional<ChildProcess> child_;
};

const char* mode_name(BridgeMode mode);
// Compact JSON of the two commands: {"type":...} and {"mode":...,"apiBase":...}.
nlohmann::ordered_json status_json(const BridgeStatus& status);
nlohmann::ordered_json connection_json(const BridgeConnection& connection);

}  // namespace corvane_desktop::bridge
