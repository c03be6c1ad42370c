/*
 * Serves the test-control route. It maps the action word in the path to a `JobControl`, applies it
 * through `JobStore::control` and answers the job's progress after the change, or the matching
 * error.
 */
#include "jobs/control_routes.hpp"

#include <string>

#include "core/text_quote.hpp"
#include "jobs/generate_routes.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

Reply control(const Call& call, JobStore& jobs) {
  // An empty body counts as an object; any other body must be a JSON object, although its contents
  // are not used.
  const auto body = object_body(call.request, /*empty_is_object=*/true);
  if (!body) return body.error();
  const std::string segment = call.groups[1].str();
  const std::string action = call.groups[2].str();
  // The route pattern admits only four words, so the last branch stands for "release".
  const JobControl which = action == "fail"     ? JobControl::Fail
                           : action == "cancel" ? JobControl::Cancel
                           : action == "hold"   ? JobControl::Hold
                                                : JobControl::Release;
  switch (jobs.control(segment, which)) {
    case ControlOutcome::UnknownJob:
      break;
    case ControlOutcome::AlreadyFinished:
      return error_reply(409, "JOB_FINISHED",
                         "Job " + quote_text(segment) + " has already finished");
    case ControlOutcome::Done: {
      // The job is read again after the change, so the answer shows the new status; if that read
      // finds nothing, the answer falls through to 404.
      const auto job = job_in_path(jobs, segment);
      if (job) return ordered_reply(progress_json(job.value()));
      break;
    }
  }
  return error_reply(404, "NOT_FOUND", "No generation job " + quote_text(segment));
}

}  // namespace

void add_control_routes(Routes& routes, JobStore& jobs) {
  routes.add("POST", "/control/jobs/([^/]+)/(fail|cancel|hold|release)",
             [&jobs](const Call& call) { return control(call, jobs); });
}

}  // namespace corvane_standins::bridge
