#pragma once
// The assistant's test controls, outside "/api/": POST "/control/ai/next-stream" {fault} arms a
// fault for the next NDJSON answer, and {deltas} makes the next chat answer that many pieces
// long (for benchmarks), {plan: [step, ...]} answers the next plan request with those steps;
// GET "/control/ai/agent-requests" lists the bodies of the agent requests as they came; POST
// "/control/ai/runs/{runId}/pause" pauses a background run (its open streams end without a closing
// event); POST "/control/ai/runs/{runId}/forget" drops it, so that it is NOT_FOUND from then on.
#include "assistant/ai_runs.hpp"
#include "assistant/ai_stream.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `runs` and `faults` must outlive the routes.
void add_ai_control_routes(Routes& routes, RunStore& runs, StreamFaults& faults);

}  // namespace corvane_standins::bridge
