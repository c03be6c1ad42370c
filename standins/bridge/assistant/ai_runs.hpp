#pragma once
// Background agent runs: each runs its script on a thread of its own, one step per pace, in
// memory only. A run is "Running", "Paused" (by a test control; it waits until resumed) or
// ended with its status. One lock guards every run; destroying the store stops and joins the
// threads.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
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

#include "assistant/ai_agent.hpp"
#include "assistant/ai_facts.hpp"

namespace corvane_standins::bridge {

struct RunRecord {
  std::string state;  // "Running", "Paused", or the run's status once ended
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  std::optional<std::string> final_answer;
  std::optional<std::string> error;

  bool open() const { return state == "Running" || state == "Paused"; }
};

// {state, steps, finalAnswer?, error?}.
nlohmann::ordered_json run_json(const RunRecord& run);

enum class RunStart { Started, TooMany };

class RunStore {
 public:
  using FactsSource = std::function<AssistantFacts()>;

  RunStore(std::chrono::milliseconds step_pace, FactsSource facts);
  RunStore(const RunStore&) = delete;
  RunStore& operator=(const RunStore&) = delete;
  ~RunStore();

  // Starts a run unless `policy` allows no more open runs; the id in `id`.
  RunStart start(AgentAsk ask, const AssistantPolicy& policy, std::string& id);

  std::optional<RunRecord> find(std::string_view id) const;

  // Pause and resume answer the record, or nullopt for an unknown run.
  std::optional<RunRecord> pause(std::string_view id);
  std::optional<RunRecord> resume(std::string_view id);
  // Drops the run: unknown from then on. False when it was not known.
  bool forget(std::string_view id);
  // Ends every open run; answers how many.
  std::size_t stop_all();

  // Calls `step` for every step, those so far and each new one, until the run ends (answers
  // the ended record), is paused or dropped, or the store stops (answers nullopt). `step`
  // answers false to stop following.
  std::optional<RunRecord> follow(std::string_view id,
                                  const std::function<bool(const nlohmann::ordered_json&)>& step);

 private:
  struct Run;

  void run(Run& run, std::stop_token stop);
  // Moves a run in state `from` to `to`; answers its record, or nullopt when unknown.
  std::optional<RunRecord> move(std::string_view id, std::string_view from, std::string_view to);

  const std::chrono::milliseconds pace_;
  const FactsSource facts_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::map<std::string, std::shared_ptr<Run>, std::less<>> runs_;
  std::mt19937_64 random_{std::random_device{}()};
  bool stopping_ = false;
};

}  // namespace corvane_standins::bridge
