/*
 * Keeps background agent runs keyed by id. Each run has a jthread that adds one script step per
 * pace interval. Every record change, from the run thread or from find, follow, pause, resume,
 * stop_all and forget, happens under the one mutex_. Each change notifies changed_, so waiting run
 * threads and followers re-check. A run thread ends when stop is requested or when its record
 * stops reporting open().
 */
#include "assistant/ai_runs.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace corvane_standins::bridge {

struct RunStore::Run {
  Run(AgentAsk ask, const AssistantPolicy& policy, const std::string& id)
      : script(std::move(ask), policy, id),
        wall_clock(std::chrono::seconds(std::max(policy.max_wall_clock_seconds, 1))) {}

  AgentScript script;
  const std::chrono::seconds wall_clock;
  // A run starts as "Running" with no steps, no final answer and no error.
  RunRecord record{"Running", nlohmann::ordered_json::array(), std::nullopt, std::nullopt};
  // Set by forget so that any follow still holding the run returns without a record.
  bool dropped = false;
  std::jthread thread;  // last, so that it stops before the rest goes
};

nlohmann::ordered_json run_json(const RunRecord& run) {
  nlohmann::ordered_json json;
  json["state"] = run.state;
  json["steps"] = run.steps;
  if (run.final_answer) json["finalAnswer"] = *run.final_answer;
  if (run.error) json["error"] = *run.error;
  return json;
}

RunStore::RunStore(std::chrono::milliseconds step_pace, FactsSource facts)
    : pace_(step_pace), facts_(std::move(facts)) {}

// Runs are swapped out under the lock, so lookups find nothing from then on. The threads are
// joined after the lock is released, because each thread needs mutex_ to notice its stop.
RunStore::~RunStore() {
  std::map<std::string, std::shared_ptr<Run>, std::less<>> runs;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    runs.swap(runs_);
    for (auto& [id, run] : runs) run->thread.request_stop();
  }
  changed_.notify_all();
  for (auto& [id, run] : runs) {
    if (run->thread.joinable()) run->thread.join();
  }
}

RunStart RunStore::start(AgentAsk ask, const AssistantPolicy& policy, std::string& id) {
  std::lock_guard lock(mutex_);
  std::size_t open = 0;
  for (const auto& [known, run] : runs_) open += run->record.open() ? 1 : 0;
  // A negative limit counts as 0, so no run starts. With a limit of 2 and two open runs, start
  // returns TooMany.
  if (open >= static_cast<std::size_t>(std::max(policy.max_concurrent_background, 0))) {
    return RunStart::TooMany;
  }
  char text[24];
  // The mask keeps 48 bits, which print as 12 hex digits. "run-" plus 12 digits plus the
  // terminator is 17 bytes, within the 24.
  std::snprintf(text, sizeof(text), "run-%012llx",
                static_cast<unsigned long long>(random_() & 0xffffffffffffULL));
  id = text;
  auto run = std::make_shared<Run>(std::move(ask), policy, id);
  // The reference is taken before the shared_ptr is moved into the map.
  Run& started = *run;
  runs_.emplace(id, std::move(run));
  // start still holds mutex_ here, so the new thread blocks on the lock until start returns.
  started.thread =
      std::jthread([this, &started](std::stop_token stop) { this->run(started, stop); });
  return RunStart::Started;
}

void RunStore::run(Run& run, std::stop_token stop) {
  const auto began = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (true) {
    // Pace first, then hold while paused; a stop ends the thread.
    changed_.wait_for(lock, stop, pace_, [] { return false; });
    changed_.wait(lock, stop, [&run] { return run.record.state != "Paused"; });
    if (stop.stop_requested() || !run.record.open()) return;
    // Elapsed time counts from the thread's start and includes any time spent paused.
    if (std::chrono::steady_clock::now() - began > run.wall_clock) {
      run.record.state = "Timeout";
      run.record.final_answer = run.script.final_answer();
      run.record.error = "The run reached its wall-clock limit.";
      break;
    }
    if (!run.script.has_next()) {
      run.record.state = run.script.status();
      run.record.final_answer = run.script.final_answer();
      break;
    }
    // facts_ runs unlocked, so pause, stop_all and readers can proceed while the facts are
    // gathered.
    lock.unlock();
    const AssistantFacts facts = facts_();
    lock.lock();
    // The check is repeated because stop_all, forget or the destructor may have acted while the
    // lock was released.
    if (stop.stop_requested() || !run.record.open()) return;
    run.record.steps.push_back(run.script.next_step(facts));
    changed_.notify_all();
  }
  // Wakes followers so they can see the final state and send the closing event.
  changed_.notify_all();
}

std::optional<RunRecord> RunStore::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) return std::nullopt;
  return found->second->record;
}

std::optional<RunRecord> RunStore::move(std::string_view id, std::string_view from,
                                        std::string_view to) {
  std::lock_guard lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) return std::nullopt;
  RunRecord& record = found->second->record;
  // A run not in `from` keeps its state: resuming a Running run returns it still Running. Waiters
  // are notified either way.
  if (record.state == from) record.state = std::string(to);
  changed_.notify_all();
  return record;
}

std::optional<RunRecord> RunStore::pause(std::string_view id) {
  return move(id, "Running", "Paused");
}

std::optional<RunRecord> RunStore::resume(std::string_view id) {
  return move(id, "Paused", "Running");
}

bool RunStore::forget(std::string_view id) {
  std::shared_ptr<Run> run;
  {
    std::lock_guard lock(mutex_);
    const auto found = runs_.find(id);
    if (found == runs_.end()) return false;
    run = std::move(found->second);
    runs_.erase(found);
    // Marking the run dropped makes current followers return nullopt. The join below happens
    // outside the lock so the thread can take mutex_ and exit.
    run->dropped = true;
    run->thread.request_stop();
  }
  changed_.notify_all();
  if (run->thread.joinable()) run->thread.join();
  return true;
}

std::size_t RunStore::stop_all() {
  std::size_t stopped = 0;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, run] : runs_) {
      if (!run->record.open()) continue;
      // The run thread sees the closed record at its next check and returns without adding a step.
      run->record.state = "Error";
      run->record.error = "The run was stopped.";
      run->record.final_answer = run->script.final_answer();
      ++stopped;
    }
  }
  changed_.notify_all();
  return stopped;
}

std::optional<RunRecord> RunStore::follow(
    std::string_view id, const std::function<bool(const nlohmann::ordered_json&)>& step) {
  std::unique_lock lock(mutex_);
  const auto found = runs_.find(id);
  if (found == runs_.end()) return std::nullopt;
  // Holding the shared_ptr keeps the Run alive even if forget erases it while it is being
  // followed.
  const std::shared_ptr<Run> run = found->second;
  std::size_t sent = 0;
  while (true) {
    while (sent < run->record.steps.size()) {
      const nlohmann::ordered_json next = run->record.steps[sent++];
      // The callback runs unlocked, so a slow writer does not hold up the run thread or other
      // requests.
      lock.unlock();
      const bool more = step(next);
      lock.lock();
      if (!more) return std::nullopt;
    }
    // A pause ends the follow without a record, so the stream closes with no done event. Steps
    // already queued are still sent.
    if (run->dropped || stopping_ || run->record.state == "Paused") return std::nullopt;
    if (!run->record.open()) return run->record;
    // Waits without a predicate. The loop re-checks the steps, the drop, the stopping flag and the
    // state after every wake.
    changed_.wait(lock);
  }
}

}  // namespace corvane_standins::bridge
