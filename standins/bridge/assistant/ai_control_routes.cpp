/*
 * Serves the assistant's test controls. Arming writes into the shared StreamFaults, and later
 * assistant requests take from it. Run controls pause or drop runs in RunStore. arm_fault reads
 * its keys in a fixed order: "deltas" first, then "plan", then "fault". The first key present
 * decides the reply, and the other keys are ignored.
 */
#include "assistant/ai_control_routes.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "assistant/ai_run_routes.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr const char* kFaultHelp =
    "fault must be one of \"fail-before-step\", \"fail-after-step\", \"no-done\", \"bad-line\", "
    "\"split\", \"error-object\", \"silent-after-step\"";

// Upper bound for "deltas". chat_stream reserves and fills a vector of this many pieces.
constexpr std::uint64_t kMaxChatDeltas = 100000;

Reply arm_fault(const Call& call, StreamFaults& faults) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  // Because "deltas" is checked first, a body holding both {deltas: 3, fault: "split"} arms only
  // the chat length.
  if (const auto deltas = body.value().find("deltas"); deltas != body.value().end()) {
    const auto count = whole_number(*deltas, 1, kMaxChatDeltas);
    if (!count) return validation_error("deltas must be a whole number from 1 to 100000");
    faults.arm_chat_length(*count);
    return ok_reply();
  }
  if (const auto plan = body.value().find("plan"); plan != body.value().end()) {
    // The plan must be a non-empty array of strings. Both [] and ["inspect", 3] are rejected.
    const bool texts = plan->is_array() && !plan->empty() &&
                       std::all_of(plan->begin(), plan->end(),
                                   [](const nlohmann::json& step) { return step.is_string(); });
    if (!texts) return validation_error("plan must be a list of step texts");
    faults.arm_plan(plan->get<std::vector<std::string>>());
    return ok_reply();
  }
  const auto name = body.value().find("fault");
  // A missing, non-string or unrecognised name gives the same validation error, listing the
  // accepted names.
  const auto fault = name != body.value().end() && name->is_string()
                         ? stream_fault_named(name->get<std::string>())
                         : std::nullopt;
  if (!fault) return validation_error(kFaultHelp);
  faults.arm(*fault);
  return ok_reply();
}

Reply run_control(const Call& call, RunStore& runs) {
  const auto id = run_id_in_path(call);
  // When percent-decoding fails, the 404 names the raw path segment instead.
  if (!id) return unknown_run(call.groups[1].str());
  // The route pattern only lets "pause" or "forget" into the second group.
  if (call.groups[2].str() == "forget") {
    if (!runs.forget(*id)) return unknown_run(*id);
    return ok_reply();
  }
  // pause changes only a Running run. A run in any other state comes back unchanged as its current
  // record.
  const auto record = runs.pause(*id);
  if (!record) return unknown_run(*id);
  return ordered_reply(run_json(*record));
}

}  // namespace

void add_ai_control_routes(Routes& routes, RunStore& runs, StreamFaults& faults) {
  routes.add("POST", "/control/ai/next-stream",
             [&faults](const Call& call) { return arm_fault(call, faults); });
  // The bodies come out in the order StreamFaults returns them, one array entry each.
  routes.add("GET", "/control/ai/agent-requests", [&faults](const Call&) {
    nlohmann::ordered_json bodies = nlohmann::ordered_json::array();
    for (const auto& body : faults.agent_requests()) bodies.push_back(body);
    return ordered_reply({{"requests", std::move(bodies)}});
  });
  routes.add("POST", "/control/ai/runs/([^/]+)/(pause|forget)",
             [&runs](const Call& call) { return run_control(call, runs); });
}

}  // namespace corvane_standins::bridge
