#pragma once
// The asynchronous runtime: detached tasks on worker threads, and timers. A task never waits for
// another one to get a thread: when every worker is busy, a new worker is started; a worker left
// idle for a while ends, so the pool shrinks back once the work is done. Tasks still running
// when the process ends are abandoned.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace corvane_desktop::runtime {

using Clock = std::chrono::steady_clock;

void spawn(std::function<void()> task);
void sleep_for(std::chrono::milliseconds duration);

// Worker threads alive now, busy or idle.
std::size_t worker_count();
// How long an idle worker waits for a task before it ends (10 s unless a test sets it).
void set_worker_idle_life(std::chrono::milliseconds life);

using TimerId = std::uint64_t;

// Runs `task` at `when` (at once if that has passed) on the one timer thread, unless it is
// cancelled first. Timer tasks run one after another: each must be short and never wait.
TimerId run_at(Clock::time_point when, std::function<void()> task);
// Drops a timer that has not started; one already running runs to its end.
void cancel(TimerId id);

}  // namespace corvane_desktop::runtime
