#pragma once
// The slot of the Bridge child that this program started. The record is handed over whole:
// `replace` puts a new child in, `take` takes it out; nothing else reaches it or its lock.
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "base/locked.hpp"
#include "bridge/child_process.hpp"

namespace corvane_desktop::bridge {

// Each change of the slot (a child put in, the slot emptied) and each Bridge found running
// begins a run; later runs have larger tokens.
using RunToken = std::uint64_t;

class BridgeChild {
 public:
  struct Replaced {
    RunToken run;
    std::optional<ChildProcess> displaced;  // the earlier record, to be stopped and reaped
  };
  // Puts `child` into the slot as the child of a new run and hands back what it displaces.
  Replaced replace(ChildProcess child);

  struct Taken {
    std::optional<ChildProcess> child;
    RunToken run;
  };
  // Empties the slot as a new run and hands over what it held.
  Taken take();

  // A run that changes nothing here, ordered with the runs that do.
  RunToken begin_run();
  // `begin_run`, but only while the slot is empty: no earlier child is being watched.
  std::optional<RunToken> begin_run_if_empty();
  // The token of the run begun last.
  RunToken latest_run() const { return last_.load(); }

  // Whether the slot still holds the child that `run` put in.
  bool holds(RunToken run) const;
  // Without waiting: the failure text once the child of `run` has ended (it is reaped then);
  // nullopt while it runs or once it has left the slot.
  std::optional<std::string> ended(RunToken run);

  // The process number of the record in the slot (-1 once reaped), if there is one.
  std::optional<pid_t> pid() const;

 private:
  struct Slot {
    std::optional<ChildProcess> child;
    RunToken owner = 0;  // the run whose child is in the slot
  };
  corvane_base::Locked<Slot> slot_;
  // Counted up under the slot's lock, so runs are ordered as the slot's changes; read without.
  std::atomic<RunToken> last_{0};
};

}  // namespace corvane_desktop::bridge
