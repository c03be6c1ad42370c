#pragma once
// Generation jobs: each runs on a thread of its own, "pending" for a moment, then "running"
// while the population is generated and its rows are checked against the schema's constraints
// (the progress shown is that of the check, which draws every value), then "complete" (or "failed",
// or "cancelled" by a test control). Progress is paced so that a job takes at least a set time and
// can be watched. One lock guards every job; destroying the store stops and joins the threads. With
// a folder, each job's request is kept there (job_file.hpp) and the jobs come back when the store
// is made again: a job that had not finished when the stand-in stopped comes back failed, since its
// run was cut short.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "population/population_checks.hpp"
#include "population/population_generator.hpp"
#include "schema/schema_model.hpp"

namespace corvane_standins::bridge {

// What a complete job made; the files are rendered from it again on each download.
class Population {
 public:
  // Without a summary (or checks) it is counted (or checked) the first time it is asked for.
  Population(Schema schema, GenerationSpec spec, std::optional<PopulationSummary> summary,
             std::optional<PopulationChecks> checks = std::nullopt);

  const Schema& schema() const { return schema_; }
  const GenerationSpec& spec() const { return spec_; }
  const PopulationSummary& summary() const;
  // Its rows checked against the schema's constraints.
  const PopulationChecks& checks() const;

 private:
  Schema schema_;
  GenerationSpec spec_;
  mutable std::once_flag counted_;
  mutable PopulationSummary summary_;
  mutable std::once_flag checked_;
  mutable PopulationChecks checks_;
};

// The error of a job that the stand-in stopped in the middle of.
inline constexpr std::string_view kInterruptedError =
    "Generation was interrupted: the Bridge stopped before the job finished. Generate the "
    "population again.";

// A job as it stands.
struct JobSnapshot {
  std::string status;  // "pending", "running", "complete", "failed", "cancelled"
  std::size_t generated = 0;
  std::size_t total = 0;
  std::string started_at;                        // UTC, "2026-12-15T15:30:00Z"
  std::string completed_at;                      // "" until complete
  std::string error;                             // "" unless failed
  std::shared_ptr<const Population> population;  // set once complete
  std::size_t validation_errors = 0;             // rows found breaking a constraint so far
};

// {status, progressPercent, generatedCount, totalCount, validationErrorCount, startedAt,
// completedAt?, error?}.
nlohmann::ordered_json progress_json(const JobSnapshot& job);

bool is_terminal(std::string_view status);

enum class JobControl { Fail, Cancel, Hold, Release };

enum class ControlOutcome { Done, UnknownJob, AlreadyFinished };

struct JobTiming {
  std::chrono::milliseconds pending{300};   // before the job starts running
  std::chrono::milliseconds minimum{2500};  // the running part takes at least this; 0: no pacing
};

class JobStore {
 public:
  // `folder` empty: the jobs are kept in memory only.
  JobStore(JobTiming timing, std::filesystem::path folder);
  JobStore(const JobStore&) = delete;
  JobStore& operator=(const JobStore&) = delete;
  ~JobStore();

  // Starts a job for its own copy of `schema`; answers the job's id. Without a `seed` the job
  // gets one of its own, kept for the whole job.
  std::string start(Schema schema, GenerationSpec spec, std::optional<std::uint64_t> seed);

  std::optional<JobSnapshot> find(std::string_view id) const;

  // The complete job that completed last.
  std::shared_ptr<const Population> latest_population() const;

  // Fail and Cancel end a job that has not finished; Hold keeps it where it is until Release.
  // Release of a job that is not held changes nothing.
  ControlOutcome control(std::string_view id, JobControl control);

 private:
  struct Job;

  void run(Job& job, std::stop_token stop);
  bool wait_while_held(Job& job, std::unique_lock<std::mutex>& lock, const std::stop_token& stop,
                       std::chrono::steady_clock::time_point& pace_start);
  bool advance(Job& job, std::size_t generated, const std::stop_token& stop,
               std::chrono::steady_clock::time_point& pace_start);
  void load();
  void save(const Job& job) const;  // with the lock held

  const JobTiming timing_;
  const std::filesystem::path folder_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::string, std::unique_ptr<Job>, std::less<>> jobs_;
  std::shared_ptr<const Population> latest_;
  std::uint64_t made_ = 0;
  std::mt19937_64 random_;
};

}  // namespace corvane_standins::bridge
