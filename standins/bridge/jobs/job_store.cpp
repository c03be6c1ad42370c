/*
 * Runs generation jobs on threads of their own, with all job state behind one mutex. start makes a
 * Job, saves it and launches run. run waits out the pending time, generates the population, then
 * checks its rows while advance paces the shown count against timing_.minimum. control and the
 * destructor wake waiting threads through changed_ or the stop token. A complete job holds a
 * Population that counts or checks itself lazily when it was made without results. find hands out
 * copies as JobSnapshot, and save and load mirror jobs to the folder, so a restart brings them
 * back with unfinished ones marked failed.
 */
#include "jobs/job_store.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "common/utc_clock.hpp"
#include "jobs/job_file.hpp"

namespace corvane_standins::bridge {
namespace {

using Clock = std::chrono::steady_clock;

// How often the shown progress moves while a batch is being paced.
constexpr auto kTick = std::chrono::milliseconds(50);

// Keeps the low 24 bits as six zero-padded lowercase hex digits: 0x1234abcdef gives "abcdef", and
// 0x1f gives "00001f". The 8-byte buffer fits the six digits and the terminator.
std::string hex6(std::uint64_t value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%06x", static_cast<unsigned>(value & 0xffffff));
  return text;
}

// The number in "job-{n}-{hex}", or 0.
std::uint64_t job_number(std::string_view id) {
  // Reads the digits after "job-" up to the first non-digit, so "job-12-a3f0c1" gives 12. No
  // prefix or no digits gives 0.
  if (!id.starts_with("job-")) return 0;
  std::uint64_t number = 0;
  for (std::size_t i = 4; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i) {
    // Stops with 0 once the number passes 10^12, so the next multiply by ten cannot overflow 64
    // bits.
    if (number > 1'000'000'000'000ULL) return 0;
    number = number * 10 + static_cast<std::uint64_t>(id[i] - '0');
  }
  return number;
}

}  // namespace

// Running call_once with an empty callable spends the flag, so summary() and checks() return the
// given results without generating again.
Population::Population(Schema schema, GenerationSpec spec, std::optional<PopulationSummary> summary,
                       std::optional<PopulationChecks> checks)
    : schema_(std::move(schema)), spec_(std::move(spec)) {
  if (summary) {
    summary_ = std::move(*summary);
    std::call_once(counted_, [] {});
  }
  if (checks) {
    checks_ = std::move(*checks);
    std::call_once(checked_, [] {});
  }
}

// The first caller runs check_population with no progress callback, and concurrent callers block
// until it ends. A failed check leaves checks_ at its default, and since the lambda still returns
// normally the flag is spent and the check is not retried.
const PopulationChecks& Population::checks() const {
  std::call_once(checked_, [this] {
    auto checked = check_population(schema_, spec_, nullptr);
    if (checked) checks_ = std::move(checked.value());
  });
  return checks_;
}

// Same scheme as checks(): the first call generates once with no callback, and a failure leaves
// summary_ at its default for good.
const PopulationSummary& Population::summary() const {
  std::call_once(counted_, [this] {
    auto counted = generate_population(schema_, spec_, nullptr);
    if (counted) summary_ = std::move(counted.value());
  });
  return summary_;
}

// Owned by jobs_ through unique_ptr, so its address stays fixed while the map changes; run and its
// callbacks hold a reference to it. Fields that change while a job runs are read and written with
// mutex_ held.
struct JobStore::Job {
  std::string id;
  Schema schema;  // moved into `population` once complete
  GenerationSpec spec;
  std::string status = "pending";
  // The count shown to callers; only advance moves it up, and run sets it to spec.count on
  // completion.
  std::size_t generated = 0;
  std::string started_at;
  std::string completed_at;
  std::string error;
  std::size_t validation_errors = 0;
  bool checked = false;  // its rows were checked to the end
  // Set by Hold and cleared by Release; wait_while_held blocks the worker while it is set.
  bool held = false;
  std::shared_ptr<const Population> population;
  // Its thread refers to this Job, so ~JobStore moves it out and joins it while jobs_ still
  // exists.
  std::jthread worker;
};

// Statuses a job never leaves: control refuses everything but Release for them, and run stops at
// them.
bool is_terminal(std::string_view status) {
  return status == "complete" || status == "failed" || status == "cancelled";
}

nlohmann::ordered_json progress_json(const JobSnapshot& job) {
  nlohmann::ordered_json out;
  out["status"] = job.status;
  // Generated over total to one decimal place: 1 of 3 gives round(333.33)/10 = 33.3, and a total
  // of 0 gives 0.
  const double percent = job.total == 0 ? 0.0
                                        : std::round(static_cast<double>(job.generated) * 1000.0 /
                                                     static_cast<double>(job.total)) /
                                              10.0;
  // A whole percent goes out as an integer, so 50.0 becomes 50 while 33.3 stays a fraction.
  if (percent == std::floor(percent)) {
    out["progressPercent"] = static_cast<int>(percent);
  } else {
    out["progressPercent"] = percent;
  }
  out["generatedCount"] = job.generated;
  out["totalCount"] = job.total;
  out["validationErrorCount"] = job.validation_errors;
  out["startedAt"] = job.started_at;
  if (!job.completed_at.empty()) out["completedAt"] = job.completed_at;
  if (!job.error.empty()) out["error"] = job.error;
  return out;
}

// Seeded from random_device, so ids and default seeds differ from run to run.
JobStore::JobStore(JobTiming timing, std::filesystem::path folder)
    : timing_(timing), folder_(std::move(folder)), random_(std::random_device{}()) {
  // With no folder nothing is loaded, and save does nothing.
  if (!folder_.empty()) load();
}

void JobStore::load() {
  std::vector<JobRecord> records = load_jobs(folder_);
  // The latest complete job is the one that completed last.
  std::sort(records.begin(), records.end(),
            [](const JobRecord& a, const JobRecord& b) { return a.completed_at < b.completed_at; });
  std::lock_guard lock(mutex_);
  for (JobRecord& record : records) {
    auto job = std::make_unique<Job>();
    job->id = record.id;
    job->spec = record.spec;
    job->status = record.status;
    job->started_at = record.started_at;
    job->completed_at = record.completed_at;
    job->error = record.error;
    if (record.validation_errors) job->validation_errors = *record.validation_errors;
    // A job that was not terminal was cut short when the process stopped, and no thread picks it
    // up again, so it is ended as failed.
    if (!is_terminal(job->status)) {
      job->status = "failed";
      job->error = std::string(kInterruptedError);
    }
    // Built without a summary or checks, so the population is drawn again only when first asked
    // for.
    if (job->status == "complete") {
      job->generated = job->spec.count;
      job->population =
          std::make_shared<const Population>(std::move(record.schema), job->spec, std::nullopt);
      // Only a file that carried validationErrorCount counts as checked; otherwise find runs the
      // check on first request.
      job->checked = record.validation_errors.has_value();
      latest_ = job->population;
    } else {
      job->schema = std::move(record.schema);
    }
    // Rewrites the file when the status changed here, so an interrupted job reads back as failed
    // on later loads as well.
    if (job->status != record.status) save(*job);
    // Raised to the highest loaded number, so new ids keep counting upward from there.
    made_ = std::max(made_, job_number(job->id));
    jobs_.emplace(job->id, std::move(job));
  }
}

// Called with mutex_ held. The count is written only once checked, and a complete job's schema
// comes from its population because Job::schema was moved into it.
void JobStore::save(const Job& job) const {
  if (folder_.empty()) return;
  JobRecord record{job.id,
                   job.status,
                   job.started_at,
                   job.completed_at,
                   job.error,
                   job.checked ? std::optional(job.validation_errors) : std::nullopt,
                   job.population ? job.population->schema() : job.schema,
                   job.spec};
  // A write that fails is reported on stderr only; the job goes on in memory.
  if (!save_job(folder_, record)) {
    std::fprintf(stderr, "Aldrem.Bridge: cannot keep job %s in %s\n", job.id.c_str(),
                 folder_.string().c_str());
  }
}

// Workers are moved out under the lock but stopped and joined outside it, because run takes mutex_
// and would deadlock a join made while holding it. Stop requests wake the waits on changed_
// through their stop tokens.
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
  do {
    // Ids take the form "job-{n}-{six hex digits}" with n rising; the loop draws again if the id
    // is already in jobs_.
    job->id = "job-" + std::to_string(++made_) + "-" + hex6(random_());
  } while (jobs_.count(job->id) > 0);
  job->schema = std::move(schema);
  job->spec = std::move(spec);
  // A drawn seed is cut to 32 bits. It is stored in spec, so the saved file and any later redraw
  // of the population use the same seed.
  job->spec.seed = seed ? *seed : random_() & 0xffffffffu;
  job->started_at = utc_now();
  // The reference is taken before the unique_ptr moves into jobs_; the Job keeps its address.
  Job& added = *job;
  const std::string id = job->id;
  jobs_.emplace(id, std::move(job));
  save(added);
  // The thread is started while mutex_ is still held, so run's first lock waits until start
  // returns, and the destructor always finds the worker in place.
  added.worker = std::jthread([this, &added](std::stop_token stop) { run(added, stop); });
  return id;
}

std::optional<JobSnapshot> JobStore::find(std::string_view id) const {
  std::unique_lock lock(mutex_);
  const auto it = jobs_.find(id);
  if (it == jobs_.end()) return std::nullopt;
  Job& job = *it->second;
  if (job.population && !job.checked) {
    // A job kept before its rows were checked is checked when it is first asked for.
    const auto population = job.population;
    // The lock is released because the check draws every value and would otherwise stall all jobs.
    // The copied shared_ptr keeps the population alive, and call_once runs the check once even if
    // two finds race here.
    lock.unlock();
    const std::size_t failed = population->checks().failed_rows;
    lock.lock();
    job.validation_errors = failed;
    job.checked = true;
    save(job);
  }
  // A copy taken under the lock; only the population is shared.
  return JobSnapshot{job.status,       job.generated, job.spec.count, job.started_at,
                     job.completed_at, job.error,     job.population, job.validation_errors};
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
  // Release also acts on finished jobs and answers Done.
  if (control == JobControl::Release) {
    job.held = false;
  } else if (is_terminal(job.status)) {
    return ControlOutcome::AlreadyFinished;
  } else if (control == JobControl::Hold) {
    job.held = true;
  } else if (control == JobControl::Cancel) {
    job.status = "cancelled";
    save(job);
  } else {
    job.status = "failed";
    job.error = "Generation failed: stopped by the test control";
    save(job);
  }
  // Wakes a worker waiting in wait_while_held or advance so it sees the new hold or status.
  changed_.notify_all();
  return ControlOutcome::Done;
}

// Waits while the job is held, moving the pacing clock on by the time held. Answers whether
// the job may go on.
bool JobStore::wait_while_held(Job& job, std::unique_lock<std::mutex>& lock,
                               const std::stop_token& stop, Clock::time_point& pace_start) {
  // Wakes on Release, a terminal status or a stop request.
  if (job.held) {
    const auto since = Clock::now();
    changed_.wait(lock, stop, [&job] { return !job.held || is_terminal(job.status); });
    // Time spent held is added to pace_start, so a held job does not jump forward when released.
    pace_start += Clock::now() - since;
  }
  return !stop.stop_requested() && !is_terminal(job.status);
}

// Moves the shown count towards `generated` no faster than the pacing allows. Answers false
// when the job has to stop.
bool JobStore::advance(Job& job, std::size_t generated, const std::stop_token& stop,
                       Clock::time_point& pace_start) {
  using std::chrono::microseconds;
  // The floor of 1 keeps the divisions below from dividing by zero when count is 0.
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
        // Allowed rows grow in proportion to elapsed time. With minimum 2 500 000 µs and total
        // 1000, an elapsed time of 1 000 000 µs allows 400.
        allowed = static_cast<std::size_t>(static_cast<long double>(total) * elapsed / minimum);
      }
    }
    // The shown count never goes backwards.
    job.generated = std::max(job.generated, std::min(generated, allowed));
    if (job.generated >= generated) return true;
    // The earliest time at which allowed reaches `generated`, rounded up. Total 1000, generated
    // 500 and minimum 2 500 000 µs give pace_start plus 1 250 000 µs.
    const auto due = pace_start + microseconds((minimum * static_cast<long long>(generated) +
                                                static_cast<long long>(total) - 1) /
                                               static_cast<long long>(total));
    // Sleeps at most kTick, so the count moves in visible steps. A hold, a terminal status or a
    // stop request wakes it early.
    changed_.wait_until(lock, stop, std::min<Clock::time_point>(due, now + kTick),
                        [&job] { return job.held || is_terminal(job.status); });
  }
}

// The body of each job's worker thread, started by start.
void JobStore::run(Job& job, std::stop_token stop) {
  auto pace_start = Clock::now();
  {
    std::unique_lock lock(mutex_);
    // Waits for the pending time unless a control moves the status off "pending" first.
    changed_.wait_for(lock, stop, timing_.pending, [&job] { return job.status != "pending"; });
    if (!wait_while_held(job, lock, stop, pace_start)) return;
    job.status = "running";
    // Pacing counts from the moment the job starts running, not from when it was made.
    pace_start = Clock::now();
  }
  // The job's schema and settings do not change while it runs. Counting is quick; the check
  // draws every value, so the progress shown is its own.
  const auto going = [&](std::size_t) {
    // During counting this only decides whether to go on; the shown count does not move.
    std::lock_guard lock(mutex_);
    return !stop.stop_requested() && !is_terminal(job.status);
  };
  auto result = generate_population(job.schema, job.spec, going);
  // Each batch records the failed rows so far and then paces the count. A false return from
  // advance stops the check.
  auto checks = result ? check_population(job.schema, job.spec,
                                          [&](std::size_t checked, std::size_t failed) {
                                            {
                                              std::lock_guard lock(mutex_);
                                              job.validation_errors = failed;
                                            }
                                            return advance(job, checked, stop, pace_start);
                                          })
                       : Expected<PopulationChecks>(result.error());
  // When the failure comes from a stop request or a control that already ended the job, the status
  // the control set is kept.
  if (!checks) {
    std::lock_guard lock(mutex_);
    if (stop.stop_requested() || is_terminal(job.status)) return;
    job.status = "failed";
    job.error = "Generation failed: " + checks.error().message;
    save(job);
    return;
  }
  // Pacing for the part after the last batch reported.
  if (!advance(job, job.spec.count, stop, pace_start)) return;
  // Checked again under the lock, since a control may have ended the job after the last advance.
  std::lock_guard lock(mutex_);
  if (is_terminal(job.status)) return;
  job.validation_errors = checks.value().failed_rows;
  job.checked = true;
  // The schema moves into the population, and save reads it from there from now on.
  job.population = std::make_shared<const Population>(
      std::move(job.schema), job.spec, std::move(result.value()), std::move(checks.value()));
  job.generated = job.spec.count;
  job.status = "complete";
  job.completed_at = utc_now();
  // Makes this the population that latest_population returns.
  latest_ = job.population;
  save(job);
}

}  // namespace corvane_standins::bridge
