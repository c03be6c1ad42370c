#pragma once
// SIGTERM and SIGINT taken by one waiting thread instead of a handler.
namespace corvane_standins {

// Blocks SIGTERM and SIGINT in this thread and in every thread started after it, so that only
// `wait_for_stop_signal` takes them, and ignores SIGPIPE. Call before any thread is started.
void block_stop_signals();

// Waits for SIGTERM or SIGINT and answers its number.
int wait_for_stop_signal();

}  // namespace corvane_standins
