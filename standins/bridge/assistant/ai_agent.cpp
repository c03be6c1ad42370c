/*
 * Parses an agent request into an AgentAsk and runs it as a fixed list of steps, each step being
 * one tool call. The constructor fixes the step list: the approved plan if it is non-empty,
 * otherwise a plan chosen from the prompt's words. Callers loop on has_next and next_step. Each
 * call advances next_ and builds up the refused count, sticky failure and verification flags, and
 * the summaries, which status and final_answer read once the loop ends. call_for checks every step
 * against the policy's max_autonomy ceiling before run_tool.
 */
#include "assistant/ai_agent.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "assistant/ai_playbook.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

// Chosen when the lowered prompt contains "seed". Every other prompt gets kReadPlan.
constexpr std::array<std::string_view, 3> kSeedPlan{"inspect", "fingerprint", "seed"};
constexpr std::array<std::string_view, 2> kReadPlan{"inspect", "score"};

// A missing key and a non-string value both give nullopt, so callers treat a wrongly typed field
// as absent rather than as an error.
std::optional<std::string> text_at(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// Only the disclosed parts; the connection string and the provider are left behind.
Expected<SeedTargetView, Reply> seed_target_view(const nlohmann::json& value) {
  if (!value.is_object()) return validation_error("seedTarget must be an object");
  SeedTargetView view;
  view.summary = text_at(value, "summary").value_or("");
  view.fingerprint = text_at(value, "fingerprint").value_or("");
  view.write_strategy = text_at(value, "writeStrategy").value_or("");
  view.synthetic_prefix = text_at(value, "syntheticPrefix").value_or("");
  // When whole_number yields no value, the estimate falls back to 0 instead of rejecting the
  // request.
  if (const auto total = value.find("totalRowEstimate"); total != value.end()) {
    view.total_row_estimate = whole_number(*total, 0, UINT32_MAX).value_or(0);
  }
  const auto estimates = value.find("tableEstimates");
  if (estimates != value.end() && estimates->is_array()) {
    for (const auto& entry : *estimates) {
      if (!entry.is_object()) continue;
      const auto name = text_at(entry, "tableName");
      const auto rows = entry.find("rowEstimate");
      // Entries without a text tableName or without a rowEstimate are skipped silently. A
      // rowEstimate that whole_number rejects is kept as 0.
      if (!name || rows == entry.end()) continue;
      view.estimates.push_back({*name, whole_number(*rows, 0, UINT32_MAX).value_or(0)});
    }
  }
  return view;
}

}  // namespace

Expected<AgentAsk, Reply> read_agent_ask(const httplib::Request& request) {
  const auto body = object_body(request);
  if (!body) return body.error();
  const nlohmann::json& object = body.value();
  AgentAsk ask;
  const auto prompt = text_at(object, "prompt");
  // An empty string is rejected just like a missing or non-string prompt.
  if (!prompt || prompt->empty()) return validation_error("prompt must be a non-empty string");
  ask.prompt = *prompt;
  // An absent planOnly stays false, but a present non-boolean value fails the whole request.
  if (const auto plan_only = object.find("planOnly"); plan_only != object.end()) {
    if (!plan_only->is_boolean()) return validation_error("planOnly must be a boolean");
    ask.plan_only = plan_only->get<bool>();
  }
  // A null approvedPlan counts as absent. An empty array passes and gives an empty list, which the
  // constructor treats as unapproved, so writes are then refused with APPROVAL_REQUIRED.
  if (const auto plan = object.find("approvedPlan"); plan != object.end() && !plan->is_null()) {
    // One non-string element rejects the whole list. An empty array passes because all_of is true
    // on no elements.
    const bool texts = plan->is_array() && std::all_of(plan->begin(), plan->end(),
                                                       [](const auto& s) { return s.is_string(); });
    if (!texts) return validation_error("approvedPlan must be a list of step texts");
    ask.approved_plan = plan->get<std::vector<std::string>>();
  }
  // A null seedTarget counts as absent, and a non-object seedTarget is rejected by
  // seed_target_view.
  if (const auto target = object.find("seedTarget"); target != object.end() && !target->is_null()) {
    auto view = seed_target_view(*target);
    if (!view) return view.error();
    ask.seed_target = std::move(view).value();
  }
  return ask;
}

std::vector<std::string> proposed_plan(const AgentAsk& ask) {
  // The match is a plain substring test, so "Reseed the table" gets the three-step seed plan.
  if (lower_text(ask.prompt).find("seed") != std::string::npos) return plan_texts(kSeedPlan);
  return plan_texts(kReadPlan);
}

AgentScript::AgentScript(AgentAsk ask, AssistantPolicy policy, std::string run_id)
    : ask_(std::move(ask)), policy_(std::move(policy)), run_id_(std::move(run_id)) {
  approved_ = ask_.approved_plan && !ask_.approved_plan->empty();
  steps_ = approved_ ? *ask_.approved_plan : proposed_plan(ask_);
}

bool AgentScript::has_next() const {
  // A max_steps of zero or below is raised to 1. For example, max_steps 2 with three steps runs
  // two steps, and status then reports MaxIterations.
  const auto bound = static_cast<std::size_t>(std::max(policy_.max_steps, 1));
  return next_ < steps_.size() && next_ < bound;
}

ToolCall AgentScript::call_for(const std::string& step, const AssistantFacts& facts) const {
  const Tool tool = tool_for_step(step);
  const std::string& ceiling = policy_.max_autonomy;
  // The checks run in order. Any ceiling other than the two named ones, an empty one included,
  // refuses every tool, even read tools. Next, read-only refuses write tools. Last, a write still
  // needs an approved plan.
  if (ceiling != "read-only" && ceiling != "approved-writes") {
    return refused_call(tool, ask_.seed_target, "ADVISORY_ONLY",
                        "The approval ceiling is advisory, so no tool runs.",
                        "Raise the approval ceiling in the assistant settings.");
  }
  if (tool_writes(tool) && ceiling == "read-only") {
    return refused_call(tool, ask_.seed_target, "READ_ONLY_CEILING",
                        "The approval ceiling is read-only, so write tools do not run.",
                        "Allow approved writes in the assistant settings.");
  }
  if (tool_writes(tool) && !approved_) {
    return refused_call(tool, ask_.seed_target, "APPROVAL_REQUIRED",
                        "A write runs only as a step of an approved plan.",
                        "Approve the plan, then run it.");
  }
  // The first two provenance fields are passed empty. The run id and the active provider and model
  // come from this script and its policy.
  return run_tool(tool, facts, ask_.seed_target,
                  Provenance{"", "", run_id_, policy_.active_provider, policy_.active_model});
}

nlohmann::ordered_json AgentScript::next_step(const AssistantFacts& facts) {
  // Requires has_next() to be true, or steps_[next_] reads past the end. next_ advances before the
  // call, so a refused step still counts as run.
  const ToolCall call = call_for(steps_[next_++], facts);
  // Refusals are counted, while failure and failed verification only ever switch on.
  refused_ += call.refused ? 1 : 0;
  failed_ = failed_ || call.failed;
  unverified_ = unverified_ || call.verification == Verification::Failed;
  summaries_.push_back(call.summary);
  nlohmann::ordered_json step;
  // Each step answer holds exactly one tool call, wrapped in a one-element toolCalls array.
  step["toolCalls"] = nlohmann::ordered_json::array({call.json});
  return step;
}

std::string AgentScript::status() const {
  // Precedence is Error, then VerificationFailed, then MaxIterations, then Success, so a failed
  // call with steps left reports Error.
  if (failed_) return "Error";
  if (unverified_) return "VerificationFailed";
  if (next_ < steps_.size()) return "MaxIterations";
  return "Success";
}

std::string AgentScript::final_answer() const {
  // For example, a bound of 2 on three steps gives "Ran 2 steps of 3 (the step limit is 2)". The
  // limit shown is next_, which equals the bound once the loop has stopped on it.
  std::string answer = "Ran " + std::to_string(next_) + (next_ == 1 ? " step" : " steps");
  if (next_ < steps_.size()) {
    answer += " of " + std::to_string(steps_.size()) + " (the step limit is " +
              std::to_string(next_) + ")";
  }
  answer += " on the stand-in's own state \u2014";
  // Summaries follow step order, each preceded by one space.
  for (const auto& summary : summaries_) answer += " " + summary;
  if (refused_ > 0) {
    answer += " " + std::to_string(refused_) + (refused_ == 1 ? " call was" : " calls were") +
              " refused by the approval ceiling.";
  }
  return answer;
}

}  // namespace corvane_standins::bridge
