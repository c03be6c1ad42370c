#pragma once
// Background agent runs: POST "/api/ai/agent-runs" ({runId}), GET "/api/ai/agent-runs/{runId}"
// (the run record), GET ".../stream" (NDJSON: the steps so far, then each new one, then {done,
// status, finalAnswer}; a paused run's stream ends without it), POST ".../resume" and POST
// "/api/ai/agent-runs/stop-all" ({stoppedRuns}). A run id is one percent-encoded path segment.
#include <optional>
#include <string>

#include "assistant/ai_policy.hpp"
#include "assistant/ai_runs.hpp"
#include "assistant/ai_stream.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `runs` and `faults` must outlive the routes.
void add_ai_run_routes(Routes& routes, RunStore& runs, PolicySource policy, StreamFaults& faults);

// The decoded run id in the route's first group, or nullopt when its escapes are malformed.
std::optional<std::string> run_id_in_path(const Call& call);

// 404 NOT_FOUND naming the run.
Reply unknown_run(const std::string& id);

}  // namespace corvane_standins::bridge
