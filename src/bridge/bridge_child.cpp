/*
 * Keeps the started Bridge child behind one lock and numbers each change with a run token. Every
 * method works inside slot_.with, so last_ is raised under the same lock as the slot change, and
 * tokens follow the order of changes. The record stays in the slot, with owner naming the run that
 * put it there, until replace or take moves it out.
 */
#include "bridge/bridge_child.hpp"

#include <utility>

#include "bridge/child_spawn.hpp"

namespace corvane_desktop::bridge {

BridgeChild::Replaced BridgeChild::replace(ChildProcess child) {
  return slot_.with([&](Slot& slot) {
    Replaced replaced{++last_, std::exchange(slot.child, std::move(child))};
    slot.owner = replaced.run;
    return replaced;
  });
}

BridgeChild::Taken BridgeChild::take() {
  return slot_.with([this](Slot& slot) {
    Taken taken{std::exchange(slot.child, std::nullopt), ++last_};
    slot.owner = 0;
    return taken;
  });
}

RunToken BridgeChild::begin_run() {
  return slot_.with([this](Slot&) { return ++last_; });
}

std::optional<RunToken> BridgeChild::begin_run_if_empty() {
  return slot_.with([this](const Slot& slot) -> std::optional<RunToken> {
    if (slot.child) return std::nullopt;
    // The emptiness check and the increment share one lock hold, so no replace can come between
    // them.
    return ++last_;
  });
}

bool BridgeChild::holds(RunToken run) const {
  return slot_.with([run](const Slot& slot) { return slot.child && slot.owner == run; });
}

std::optional<std::string> BridgeChild::ended(RunToken run) {
  return slot_.with([run](Slot& slot) -> std::optional<std::string> {
    if (!slot.child || slot.owner != run) return std::nullopt;
    // Only the run that put the child in may read or reap its end.
    return ended_child_message(*slot.child);
  });
}

std::optional<pid_t> BridgeChild::pid() const {
  return slot_.with([](const Slot& slot) -> std::optional<pid_t> {
    if (!slot.child) return std::nullopt;
    return slot.child->pid();
  });
}

}  // namespace corvane_desktop::bridge
