/*
 * Background run routes sit on top of RunStore. start parses an agent ask, refuses plan-only asks,
 * and reads the policy once both for the concurrency check and for the 409 text. with_run serves
 * both lookup and resume, turning a bad id or a missing run into 404. stream replays a run's steps
 * and then follows new ones. It writes the closing event only when the run has reached an end, so
 * a paused or dropped run's stream simply stops.
 */
#include "assistant/ai_run_routes.hpp"

#include <utility>

#include "assistant/ai_agent.hpp"
#include "core/text_quote.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

Reply start(const Call& call, RunStore& runs, const PolicySource& policy) {
  auto ask = read_agent_ask(call.request);
  if (!ask) return ask.error();
  if (ask.value().plan_only) return validation_error("a background run cannot be a plan request");
  // One policy snapshot keeps the limit quoted in the message equal to the limit RunStore checked.
  const AssistantPolicy now = policy();
  std::string id;
  // With a limit of 1 and one open run, start refuses, and this returns 409 TOO_MANY_RUNS.
  if (runs.start(std::move(ask).value(), now, id) == RunStart::TooMany) {
    return error_reply(409, "TOO_MANY_RUNS",
                       "At most " + std::to_string(now.max_concurrent_background) +
                           " background run(s) may be open at a time. Wait for the open run to "
                           "finish, or stop it.");
  }
  return ordered_reply({{"runId", id}});
}

// The record of the run in the path, or the 404.
template <class Act>
Reply with_run(const Call& call, Act act) {
  const auto id = run_id_in_path(call);
  if (!id) return unknown_run(call.groups[1].str());
  const std::optional<RunRecord> record = act(*id);
  if (!record) return unknown_run(*id);
  return ordered_reply(run_json(*record));
}

Reply stream(const Call& call, RunStore& runs, StreamFaults& faults) {
  const auto id = run_id_in_path(call);
  if (!id) return unknown_run(call.groups[1].str());
  // The run is checked before the fault is taken, so a 404 leaves any armed fault for a later
  // stream.
  if (!runs.find(*id)) return unknown_run(*id);
  const StreamFault fault = faults.take();
  return ndjson_reply([&runs, id = *id, fault](const StreamWrite& write) {
    EventWriter events(write, fault);
    bool cut = false;
    // Once a write fails, the callback returns false, and follow stops handing out steps. cut
    // marks that case.
    const auto ended = runs.follow(id, [&](const nlohmann::ordered_json& step) {
      cut = !events.event({{"step", step}});
      return !cut;
    });
    if (cut) return false;
    if (!ended) return true;  // paused or dropped: no closing event
    nlohmann::ordered_json done{{"done", true}};
    done["status"] = ended->state;
    // A run without a final answer reports "" here.
    done["finalAnswer"] = ended->final_answer.value_or("");
    if (ended->error) done["error"] = *ended->error;
    return events.finish(done);
  });
}

}  // namespace

std::optional<std::string> run_id_in_path(const Call& call) {
  // The first capture group is the run id segment. Malformed escapes give nullopt.
  return percent_decode(call.groups[1].str());
}

Reply unknown_run(const std::string& id) {
  return error_reply(404, "NOT_FOUND", "No background run " + quote_text(id));
}

void add_ai_run_routes(Routes& routes, RunStore& runs, PolicySource policy, StreamFaults& faults) {
  routes.add("POST", "/api/ai/agent-runs",
             [&runs, &faults, policy = std::move(policy)](const Call& call) {
               // The body is noted before parsing, as the other agent routes do.
               faults.note_agent_request(call.request.body);
               return start(call, runs, policy);
             });
  routes.add("POST", "/api/ai/agent-runs/stop-all", [&runs](const Call& call) {
    // An empty body counts as {}. Any other body must be a JSON object, though its contents are
    // not used.
    const auto body = object_body(call.request, /*empty_is_object=*/true);
    if (!body) return body.error();
    return ordered_reply({{"stoppedRuns", runs.stop_all()}});
  });
  routes.add("GET", "/api/ai/agent-runs/([^/]+)", [&runs](const Call& call) {
    return with_run(call, [&runs](const std::string& id) { return runs.find(id); });
  });
  routes.add("GET", "/api/ai/agent-runs/([^/]+)/stream",
             [&runs, &faults](const Call& call) { return stream(call, runs, faults); });
  routes.add("POST", "/api/ai/agent-runs/([^/]+)/resume", [&runs](const Call& call) {
    // resume changes only a Paused run. A Running or finished run is returned as it is.
    return with_run(call, [&runs](const std::string& id) { return runs.resume(id); });
  });
}

}  // namespace corvane_standins::bridge
