#pragma once
// The assistant's answers: POST "/api/ai/chat-stream" (NDJSON deltas, then {done, tokensUsed}),
// POST "/api/ai/agent-stream" (a plan request: deltas of the plan, then {done, plan}; an
// execution: one step per line, then {done, status, finalAnswer}) and POST "/api/ai/agent"
// (the same in an envelope). The policy is asked afresh for every request.
#include "ai_policy.hpp"
#include "ai_stream.hpp"
#include "job_store.hpp"
#include "population_state.hpp"
#include "routes.hpp"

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
