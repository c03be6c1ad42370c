/*
 * Implements the task pool and the timer service behind spawn and run_at; each is a singleton made
 * on first use, with detached threads. The pool starts a worker whenever a task arrives and no
 * idle worker is free to take it. A worker ends after waiting idle_life_ with an empty queue.
 * Timers use one thread that sleeps until the earliest entry in a map ordered by time and id; a
 * second map from id to time lets cancel find the key.
 */
#include "runtime/runtime.hpp"

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace corvane_desktop::runtime {
namespace {

// A thread that nothing joins: the runtime's threads live as long as their loops.
void start_detached(std::function<void()> loop) {
  try {
    // If a thread cannot be started, the process aborts instead of leaving a queued task with no
    // worker.
    std::thread(std::move(loop)).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "cannot start a worker thread: %s\n", e.what());
    std::abort();
  }
}

class Pool {
 public:
  void spawn(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // Each queued task is owed one waiting worker: an idle one, or a new one.
    if (idle_ > 0) {
      // Decrementing here reserves the idle worker for this task, so two spawns in a row never
      // count on the same sleeper.
      --idle_;
      ready_.notify_one();
      return;
    }
    // Started while the mutex is held: the new worker blocks on it until spawn returns, then finds
    // the task in the queue.
    start_detached([this] { work(); });
    ++workers_;
  }

  std::size_t workers() {
    std::lock_guard lock(mutex_);
    return workers_;
  }

  void set_idle_life(std::chrono::milliseconds life) {
    std::lock_guard lock(mutex_);
    idle_life_ = life;
    // Wakes every waiting worker so each checks its deadline against the new life.
    ready_.notify_all();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The idle clock starts when the worker becomes free; wakeups that find the queue empty loop
      // back without resetting it.
      const auto since = Clock::now();
      while (queue_.empty()) {
        if (Clock::now() - since >= idle_life_) {
          // Counted idle and promised nothing: the queue is empty.
          --idle_;
          --workers_;
          return;
        }
        // A worker woken by spawn finds the queue non-empty. One woken by set_idle_life, or woken
        // spuriously, loops and tests its deadline again.
        ready_.wait_until(lock, since + idle_life_);
      }
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      // The task is destroyed before the lock is taken again, so its captures are released outside
      // the mutex.
      task = nullptr;
      lock.lock();
      // The worker counts as idle again only after its task has finished.
      ++idle_;
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // workers free for a task and not yet promised one
  std::size_t workers_ = 0;
  std::chrono::milliseconds idle_life_{10'000};
};

class Timers {
 public:
  TimerId at(Clock::time_point when, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    // The first timer ever set starts the timer thread, and only that once.
    if (!started_) {
      start_detached([this] { run(); });
      started_ = true;
    }
    const TimerId id = ++last_id_;
    // Keying on time and id keeps timers due at the same instant apart and runs them in the order
    // they were set.
    due_.emplace(Key{when, id}, std::move(task));
    when_.emplace(id, when);
    // Wakes the timer thread so it can shorten its wait if the new timer is due before the current
    // earliest one.
    changed_.notify_one();
    return id;
  }

  void cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    auto found = when_.find(id);
    // An unknown id, or one already fired or cancelled, is ignored.
    if (found == when_.end()) return;
    due_.erase(Key{found->second, id});
    when_.erase(found);
  }

 private:
  using Key = std::pair<Clock::time_point, TimerId>;

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (due_.empty()) {
        changed_.wait(lock);
        continue;
      }
      auto first = due_.begin();
      if (Clock::now() < first->first.first) {
        // Any change wakes the thread early; it then reads the earliest entry again instead of
        // assuming the one it waited for still exists.
        changed_.wait_until(lock, first->first.first);
        continue;
      }
      std::function<void()> task = std::move(first->second);
      // Erased before the task runs, so a cancel during or after the run finds nothing and does
      // nothing.
      when_.erase(first->first.second);
      due_.erase(first);
      lock.unlock();
      // Tasks run unlocked, so a task may set or cancel timers itself without deadlock.
      task();
      task = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  TimerId last_id_ = 0;
  std::map<Key, std::function<void()>> due_;
  std::unordered_map<TimerId, Clock::time_point> when_;
};

// Never destroyed: their threads may still run when the process ends, and nothing joins them.
Pool& pool() {
  static Pool* const instance = new Pool;
  return *instance;
}

Timers& timers() {
  static Timers* const instance = new Timers;
  return *instance;
}

}  // namespace

void spawn(std::function<void()> task) { pool().spawn(std::move(task)); }

void sleep_for(std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); }

std::size_t worker_count() { return pool().workers(); }

void set_worker_idle_life(std::chrono::milliseconds life) { pool().set_idle_life(life); }

TimerId run_at(Clock::time_point when, std::function<void()> task) {
  return timers().at(when, std::move(task));
}

void cancel(TimerId id) { timers().cancel(id); }

}  // namespace corvane_desktop::runtime
