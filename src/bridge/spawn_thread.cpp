/*
 * One lazily started, detached worker runs submitted callables in order, while each caller blocks
 * until its own callable has run. run queues a packaged task under mutex_ and notifies ready_;
 * loop waits on ready_ and takes the tasks one at a time.
 */
#include "bridge/spawn_thread.hpp"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace corvane_desktop::bridge {
namespace {

class SpawnThread {
 public:
  bool run(const std::function<void()>& work) {
    std::packaged_task<void()> task(work);
    // The future waits for this task only, not for the whole queue to drain.
    std::future<void> done = task.get_future();
    {
      std::lock_guard lock(mutex_);
      if (!started_) {
        try {
          // Detached and never ended: the children it forks keep their parent until exit.
          std::thread([this] { loop(); }).detach();
        } catch (const std::system_error&) {
          return false;
        }
        // Set only after the thread exists, so a failed start is tried again on the next call.
        started_ = true;
      }
      queue_.push_back(std::move(task));
    }
    ready_.notify_one();
    done.wait();
    return true;
  }

 private:
  [[noreturn]] void loop() {
    for (;;) {
      std::packaged_task<void()> task;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !queue_.empty(); });
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock so other callers can queue meanwhile.
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::packaged_task<void()>> queue_;
  bool started_ = false;
};

// Never destroyed: its thread runs until the process ends.
SpawnThread& spawn_thread() {
  // On the heap and never deleted, so no destructor runs at exit while the detached thread still
  // uses these members.
  static SpawnThread* const instance = new SpawnThread;
  return *instance;
}

}  // namespace

bool run_on_spawn_thread(const std::function<void()>& work) { return spawn_thread().run(work); }

}  // namespace corvane_desktop::bridge
