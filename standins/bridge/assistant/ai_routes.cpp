/*
 * Serves chat and agent requests. Each handler parses the body, takes any armed stream fault from
 * StreamFaults, and then either streams NDJSON through an EventWriter or answers with one
 * envelope. Chat gathers facts once per request. Agent execution gathers them again before every
 * step, so a step sees state changed by the steps before it. A failed event write ends a stream
 * without its closing {done} event.
 */
#include "assistant/ai_routes.hpp"

#include <string>
#include <utility>
#include <vector>

#include "assistant/ai_agent.hpp"
#include "assistant/ai_chat.hpp"
#include "assistant/ai_facts.hpp"

namespace corvane_standins::bridge {
namespace {

nlohmann::ordered_json plan_event(const std::vector<std::string>& plan) {
  nlohmann::ordered_json done{{"done", true}};
  done["plan"] = plan;
  return done;
}

nlohmann::ordered_json outcome_event(const AgentScript& script) {
  nlohmann::ordered_json done{{"done", true}};
  done["status"] = script.status();
  done["finalAnswer"] = script.final_answer();
  return done;
}

Reply chat_stream(const Call& call, const AssistantSources& sources) {
  auto ask = read_chat_ask(call.request);
  if (!ask) return ask.error();
  const std::string answer = chat_answer(ask.value(), gather_facts(sources.state, sources.jobs));
  // The fault is taken only once the body has parsed, so a rejected request leaves an armed fault
  // in place.
  const StreamFault fault = sources.faults.take();
  std::vector<std::string> pieces = answer_pieces(answer);
  // The chat length is taken even when the answer has no pieces; in that case it is used up
  // without effect. Pieces repeat in turn: pieces "a ", "b ", "c " with length 5 stream "a ", "b
  // ", "c ", "a ", "b ".
  if (const auto length = sources.faults.take_chat_length(); length && !pieces.empty()) {
    std::vector<std::string> longer;
    longer.reserve(*length);
    for (std::size_t i = 0; i < *length; ++i) longer.push_back(pieces[i % pieces.size()]);
    pieces = std::move(longer);
  }
  return ndjson_reply([pieces = std::move(pieces), fault](const StreamWrite& write) {
    EventWriter events(write, fault);
    for (const auto& piece : pieces) {
      // A false return from events.event stops the writer before the done event.
      if (!events.event({{"delta", piece}})) return false;
    }
    nlohmann::ordered_json done{{"done", true}};
    // tokensUsed counts the streamed pieces, so an armed length of 5 reports 5.
    done["tokensUsed"] = pieces.size();
    return events.finish(done);
  });
}

Reply agent_stream(const Call& call, const AssistantSources& sources) {
  // The body is recorded before validation, so malformed requests also appear in the control
  // listing.
  sources.faults.note_agent_request(call.request.body);
  auto ask = read_agent_ask(call.request);
  if (!ask) return ask.error();
  const StreamFault fault = sources.faults.take();
  if (ask.value().plan_only) {
    // An armed plan replaces the proposed one. value_or still evaluates proposed_plan first.
    auto plan = sources.faults.take_plan().value_or(proposed_plan(ask.value()));
    return ndjson_reply([plan = std::move(plan), fault](const StreamWrite& write) {
      EventWriter events(write, fault);
      for (std::size_t i = 0; i < plan.size(); ++i) {
        // Each plan line streams as "1. text\n", "2. text\n" and so on, numbered from 1.
        if (!events.event({{"delta", std::to_string(i + 1) + ". " + plan[i] + "\n"}})) return false;
      }
      return events.finish(plan_event(plan));
    });
  }
  // The script is shared so that every copy of the writer lambda advances one script. The policy
  // is read now, per request.
  auto script = std::make_shared<AgentScript>(std::move(ask).value(), sources.policy());
  return ndjson_reply(
      [script, &state = sources.state, &jobs = sources.jobs, fault](const StreamWrite& write) {
        EventWriter events(write, fault);
        while (script->has_next()) {
          const nlohmann::ordered_json step = script->next_step(gather_facts(state, jobs));
          if (!events.event({{"step", step}})) return false;
        }
        return events.finish(outcome_event(*script));
      });
}

Reply agent(const Call& call, const AssistantSources& sources) {
  sources.faults.note_agent_request(call.request.body);
  auto ask = read_agent_ask(call.request);
  if (!ask) return ask.error();
  // The envelope route ignores any plan armed by control and never takes a fault.
  if (ask.value().plan_only) return ordered_reply({{"plan", proposed_plan(ask.value())}});
  AgentScript script(std::move(ask).value(), sources.policy());
  nlohmann::ordered_json steps = nlohmann::ordered_json::array();
  while (script.has_next())
    steps.push_back(script.next_step(gather_facts(sources.state, sources.jobs)));
  nlohmann::ordered_json data;
  data["steps"] = std::move(steps);
  data["status"] = script.status();
  data["finalAnswer"] = script.final_answer();
  return ordered_reply(std::move(data));
}

}  // namespace

void add_ai_routes(Routes& routes, const AssistantSources& sources) {
  // sources is copied into each handler. Its references still point at the same state, jobs and
  // faults.
  routes.add("POST", "/api/ai/chat-stream",
             [sources](const Call& call) { return chat_stream(call, sources); });
  routes.add("POST", "/api/ai/agent-stream",
             [sources](const Call& call) { return agent_stream(call, sources); });
  routes.add("POST", "/api/ai/agent", [sources](const Call& call) { return agent(call, sources); });
}

}  // namespace corvane_standins::bridge
