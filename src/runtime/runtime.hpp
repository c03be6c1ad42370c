#pragma once
// The asynchronous runtime: detached tasks on worker threads. A task never waits for another
// one to get a thread: when every worker is busy, a new worker is started. Tasks still running
// when the process ends are abandoned.
#include <chrono>
#include <functional>

namespace corvane_desktop::runtime {

void spawn(std::function<void()> task);
void sleep_for(std::chrono::milliseconds duration);

}  // namespace corvane_desktop::runtime
