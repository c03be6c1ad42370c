#include "runtime/runtime.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace corvane_desktop::runtime {
namespace {

class Pool {
 public:
  void spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Each queued task is owed one waiting worker: an idle one, or a new one.
    if (idle_ > 0) {
      --idle_;
      ready_.notify_one();
      return;
    }
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "cannot start a worker thread: %s\n", e.what());
      std::abort();
    }
  }

 private:
  void work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
      task = nullptr;
      std::lock_guard lock(mutex_);
      ++idle_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // workers free for a task and not yet promised one
  std::vector<std::jthread> workers_;
};

// Never destroyed: workers may still run when the process ends, and nothing joins them.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

}  // namespace

void spawn(std::function<void()> task) { pool().spawn(std::move(task)); }

void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

}  // namespace corvane_desktop::runtime
