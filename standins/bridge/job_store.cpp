/*
 * Runs population-generation jobs on background threads and keeps their state for the routes.
 * `start` registers a `Job` under a fresh id and launches a jthread running `run`. `run` waits
 * while the job is "pending", marks it "running", calls `generate_population` with a callback that
 * paces the shown count through `advance`, and finally publishes the population. Every `Job` field
 * is shared between the worker and the route threads and guarded by `mutex_`; `control` changes
 * the status or the hold and notifies `changed_`, which every wait watches. Nothing here removes a
 * job, so the reference each worker holds stays valid until the destructor stops and joins it.
 */
#include "job_store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "utc_clock.hpp"

namespace corvane_standins::bridge {
namespace {

using Clock = std::chrono::steady_clock;

// How often the shown progress moves while a batch is being paced.
constexpr auto kTick = std::chrono::milliseconds(50);

// Keeps the low 24 bits as six lowercase hex digits, e.g. 0x12345678 gives "345678"; the 8-byte
// buffer fits the six digits and the terminator.
std::string hex6(std::uint64_t value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%06x", static_cast<unsigned>(value & 0xffffff));
  return text;
}

}  // namespace

struct JobStore::Job {
  std::string id;
  Schema schema;  // moved into `population` once complete
  GenerationSpec spec;
  std::string status = "pending";
  std::size_t generated = 0;
  std::string started_at;
  std::string completed_at;
  std::string error;
  // Pauses a job both while it is pending and while it is running; only `control` sets or clears
  // it.
  bool held = false;
  std::shared_ptr<const Population> population;
  std::jthread worker;
};

bool is_terminal(std::string_view status) {
  return status == "complete" || status == "failed" || status == "cancelled";
}

nlohmann::ordered_json progress_json(const JobSnapshot& job) {
  nlohmann::ordered_json out;
  out["status"] = job.status;
  // Rounds to one decimal place. For 1 of 3, round(333.33) / 10 = 33.3; for 1 of 2 it is 50.0,
  // which is written below as the integer 50. A total of 0 gives 0.
  const double percent = job.total == 0 ? 0.0
                                        : std::round(static_cast<double>(job.generated) * 1000.0 /
                                                     static_cast<double>(job.total)) /
                                              10.0;
  if (percent == std::floor(percent)) {
    out["progressPercent"] = static_cast<int>(percent);
  } else {
    out["progressPercent"] = percent;
  }
  out["generatedCount"] = job.generated;
  out["totalCount"] = job.total;
  out["validationErrorCount"] = 0;
  out["startedAt"] = job.started_at;
  // "completedAt" and "error" are left out while empty, rather than being sent as "".
  if (!job.completed_at.empty()) out["completedAt"] = job.completed_at;
  if (!job.error.empty()) out["error"] = job.error;
  return out;
}

// `random_` is seeded once; it supplies both the id suffixes and the default seeds.
JobStore::JobStore(JobTiming timing) : timing_(timing), random_(std::random_device{}()) {}

// The workers are moved out under the lock, but stopped and joined outside it. A worker blocked in
// a `changed_` wait needs `mutex_` to wake and return, so joining while holding the lock would
// never finish.
JobStore::~JobStore() {
  std::vector<std::jthread> workers;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, job] : jobs_) workers.push_back(std::move(job->worker));
  }
  for (auto& worker : workers) worker.request_stop();
  workers.clear();  // joins
}

std::string JobStore::start(Schema schema, GenerationSpec spec, std::optional<std::uint64_t> seed) {
  std::lock_guard lock(mutex_);
  auto job = std::make_unique<Job>();
  // Ids look like "job-1-3fa9c2". The counter keeps them unique within this store; the hex suffix
  // comes from `random_`.
  job->id = "job-" + std::to_string(++made_) + "-" + hex6(random_());
  job->schema = std::move(schema);
  job->spec = std::move(spec);
  // Without a given seed, a random 32-bit one is drawn and stored, so the spec records the seed
  // actually used.
  job->spec.seed = seed ? *seed : random_() & 0xffffffffu;
  job->started_at = utc_now();
  // The reference is taken before the unique_ptr moves into the map. The map owns the `Job`
  // through a pointer, so its address stays fixed.
  Job& added = *job;
  const std::string id = job->id;
  jobs_.emplace(id, std::move(job));
  // The thread starts while `start` still holds the lock, so `run` blocks at its first lock until
  // the job is fully registered. Storing the thread in the `Job` lets the destructor join it.
  added.worker = std::jthread([this, &added](std::stop_token stop) { run(added, stop); });
  return id;
}

std::optional<JobSnapshot> JobStore::find(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  // All fields are copied under the lock; the population is shared by pointer and stays null until
  // the job completes.
  const Job& job = *it->second;
  return JobSnapshot{job.status,       job.generated, job.spec.count, job.started_at,
                     job.completed_at, job.error,     job.population};
}

std::shared_ptr<const Population> JobStore::latest_population() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

ControlOutcome JobStore::control(std::string_view id, JobControl control) {
  std::lock_guard lock(mutex_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return ControlOutcome::UnknownJob;
  Job& job = *it->second;
  // Release is accepted even for a finished job, where it has no effect; every other control on a
  // finished job answers AlreadyFinished.
  if (control == JobControl::Release) {
    job.held = false;
  } else if (is_terminal(job.status)) {
    return ControlOutcome::AlreadyFinished;
  } else if (control == JobControl::Hold) {
    job.held = true;
  } else if (control == JobControl::Cancel) {
    job.status = "cancelled";
  } else {
    job.status = "failed";
    job.error = "Generation failed: stopped by the test control";
  }
  // Wakes the worker's waits, so a hold, cancel or fail takes effect at once instead of at the
  // next tick.
  changed_.notify_all();
  return ControlOutcome::Done;
}

// Waits while the job is held, moving the pacing clock on by the time held. Answers whether
// the job may go on.
bool JobStore::wait_while_held(Job& job, std::unique_lock<std::mutex>& lock,
                               const std::stop_token& stop, Clock::time_point& pace_start) {
  // Time spent held is added to `pace_start`, so a hold does not count towards the minimum
  // duration: a 2 s hold moves the pacing start 2 s later.
  if (job.held) {
    const auto since = Clock::now();
    changed_.wait(lock, stop, [&job] { return !job.held || is_terminal(job.status); });
    pace_start += Clock::now() - since;
  }
  return !stop.stop_requested() && !is_terminal(job.status);
}

// Moves the shown count towards `generated` no faster than the pacing allows. Answers false
// when the job has to stop.
bool JobStore::advance(Job& job, std::size_t generated, const std::stop_token& stop,
                       Clock::time_point& pace_start) {
  using std::chrono::microseconds;
  // A count of 0 is treated as 1, so the divisions below never divide by zero.
  const std::size_t total = std::max<std::size_t>(job.spec.count, 1);
  generated = std::min(generated, total);
  const auto minimum = std::chrono::duration_cast<microseconds>(timing_.minimum).count();
  std::unique_lock lock(mutex_);
  while (true) {
    if (!wait_while_held(job, lock, stop, pace_start)) return false;
    const auto now = Clock::now();
    std::size_t allowed = total;
    if (minimum > 0) {
      const auto elapsed = std::chrono::duration_cast<microseconds>(now - pace_start).count();
      if (elapsed < minimum) {
        // The allowance grows linearly with elapsed time: with total 1000 and a minimum of 10 s,
        // it is 250 after 2.5 s.
        allowed = static_cast<std::size_t>(static_cast<long double>(total) * elapsed / minimum);
      }
    }
    // The shown count never moves backwards and never passes what has really been generated.
    job.generated = std::max(job.generated, std::min(generated, allowed));
    if (job.generated >= generated) return true;
    // `due` is the moment pacing allows `generated`, rounded up: a minimum of 10,000,000 µs,
    // generated 300 and total 1000 give 3,000,000 µs after `pace_start`. The wait is capped at
    // `kTick`, so the count moves every 50 ms, and it ends early on a hold or a terminal status.
    const auto due = pace_start + microseconds((minimum * static_cast<long long>(generated) +
                                                static_cast<long long>(total) - 1) /
                                               static_cast<long long>(total));
    changed_.wait_until(lock, stop, std::min<Clock::time_point>(due, now + kTick),
                        [&job] { return job.held || is_terminal(job.status); });
  }
}

void JobStore::run(Job& job, std::stop_token stop) {
  auto pace_start = Clock::now();
  {
    std::unique_lock lock(mutex_);
    // A job stays pending for `timing_.pending`, unless a cancel, a fail or a stop request ends
    // the wait sooner; a hold set meanwhile keeps it waiting below.
    changed_.wait_for(lock, stop, timing_.pending, [&job] { return job.status != "pending"; });
    if (!wait_while_held(job, lock, stop, pace_start)) return;
    job.status = "running";
    // The pacing clock restarts here, so the pending time is not counted towards the minimum.
    pace_start = Clock::now();
  }
  // The job's schema and settings do not change while it runs.
  auto result = generate_population(job.schema, job.spec, [&](std::size_t generated) {
    // Answering false asks the generator to stop early, after a cancel, a fail or a stop request.
    return advance(job, generated, stop, pace_start);
  });
  if (!result) {
    std::lock_guard lock(mutex_);
    // A generator error after a cancel or stop is not reported; the status set by `control` is
    // kept.
    if (stop.stop_requested() || is_terminal(job.status)) return;
    job.status = "failed";
    job.error = "Generation failed: " + result.error();
    return;
  }
  // Pacing for the part after the last batch reported.
  if (!advance(job, job.spec.count, stop, pace_start)) return;
  // The status is checked again under the lock, because `control` may have cancelled or failed the
  // job since the last `advance`.
  std::lock_guard lock(mutex_);
  if (is_terminal(job.status)) return;
  // The schema moves into the population, and `latest_` makes this the population that
  // `latest_population` answers.
  job.population = std::make_shared<const Population>(
      Population{std::move(job.schema), job.spec, std::move(result.value())});
  job.generated = job.spec.count;
  job.status = "complete";
  job.completed_at = utc_now();
  latest_ = job.population;
}

}  // namespace corvane_standins::bridge
