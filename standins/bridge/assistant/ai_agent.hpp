#pragma once
// The scripted agent: a plan made from the request's words, or the approved plan, run step by
// step under the approval ceiling of the policy and within its step bound. Each step is one
// tool call on the stand-in's own state.
#include <httplib.h>

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "assistant/ai_facts.hpp"
#include "assistant/ai_policy.hpp"
#include "assistant/ai_tools.hpp"
#include "common/expected.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

struct AgentAsk {
  std::string prompt;
  bool plan_only = false;
  std::optional<std::vector<std::string>> approved_plan;
  std::optional<SeedTargetView> seed_target;
};

// The agent request body {product, prompt, context, planOnly?, approvedPlan?, seedTarget?}, or
// the VALIDATION_ERROR answer.
Expected<AgentAsk, Reply> read_agent_ask(const httplib::Request& request);

// The plan proposed for the prompt.
std::vector<std::string> proposed_plan(const AgentAsk& ask);

class AgentScript {
 public:
  AgentScript(AgentAsk ask, AssistantPolicy policy, std::string run_id = "");

  // Whether another step runs within the bound.
  bool has_next() const;
  // Runs the next step on `facts`: {toolCalls: [...]}.
  nlohmann::ordered_json next_step(const AssistantFacts& facts);

  // Once no step is left: "Success", "MaxIterations", "Error" or "VerificationFailed".
  std::string status() const;
  std::string final_answer() const;

 private:
  ToolCall call_for(const std::string& step, const AssistantFacts& facts) const;

  AgentAsk ask_;
  AssistantPolicy policy_;
  std::string run_id_;
  std::vector<std::string> steps_;
  bool approved_ = false;
  std::size_t next_ = 0;
  std::size_t refused_ = 0;
  bool failed_ = false;
  bool unverified_ = false;
  std::vector<std::string> summaries_;
};

}  // namespace corvane_standins::bridge
