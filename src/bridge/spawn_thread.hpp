#pragma once
// The one thread that starts Bridge children. A child's parent-death signal comes when the
// thread that forked it ends, so children are forked only on this thread, which lives as long
// as the program: a start asked for by a short-lived task or worker leaves its child running.
#include <functional>

namespace corvane_desktop::bridge {

// Runs `work` on the spawn thread (started on first use) and waits until it has run. False,
// with `work` not run, when the thread cannot be started.
bool run_on_spawn_thread(const std::function<void()>& work);

}  // namespace corvane_desktop::bridge
