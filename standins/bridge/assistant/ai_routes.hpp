#pragma once
// The assistant's answers: POST "/api/ai/chat-stream" (NDJSON deltas, then {done, tokensUsed}),
// POST "/api/ai/agent-stream" (a plan request: deltas of the plan, then {done, plan}; an
// execution: one step per line, then {done, status, finalAnswer}) and POST "/api/ai/agent"
// (the same in an envelope). The policy is asked afresh for every request.
#include "assistant/ai_policy.hpp"
#include "assistant/ai_stream.hpp"
#include "jobs/job_store.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// Everything here must outlive the routes.
struct AssistantSources {
  PopulationState& state;
  const JobStore& jobs;
  PolicySource policy;
  StreamFaults& faults;
};

void add_ai_routes(Routes& routes, const AssistantSources& sources);

}  // namespace corvane_standins::bridge
