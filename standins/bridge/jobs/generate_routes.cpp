/*
 * Routes that start a generation job and read it back. POST starts one from the schema currently
 * loaded; GET by job id answers its progress, its rendered files or its analytics. Each GET looks
 * the job up through `job_in_path` and works on a `JobSnapshot` copy, so no store lock is held
 * while files are rendered. Download and analytics answer 409 JOB_NOT_COMPLETE until the snapshot
 * carries a population.
 */
#include "jobs/generate_routes.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "core/text_quote.hpp"
#include "jobs/request_fields.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

Reply start_generation(const Call& call, PopulationState& state, JobStore& jobs) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  // Checks run in this order: body, choices, profile, then the schema and the learned profile
  // under the lock.
  const auto choices = read_generation_choices(body.value());
  if (!choices) return choices.error();
  const auto profile = optional_text(body.value(), "profile");
  if (!profile) return profile.error();

  GenerationSpec spec;
  spec.count = choices.value().count;
  spec.format = choices.value().format;
  spec.geographic_focus = choices.value().geographic_focus;
  spec.edge_case_profile = choices.value().edge_case_profile;
  spec.profile = profile.value().value_or("");
  Schema schema;
  {
    std::lock_guard lock(state.mutex);
    if (!state.schema) {
      return error_reply(409, "NO_SCHEMA", "Load or connect a schema before generating");
    }
    // The profile is checked only when the request gives one, and it must match a learned
    // profile's name exactly.
    if (profile.value()) {
      const bool learned =
          std::any_of(state.profiles.begin(), state.profiles.end(),
                      [&spec](const LearnedProfile& each) { return each.name == spec.profile; });
      if (!learned) {
        return validation_error("profile must name a learned profile; there is none named " +
                                quote_text(spec.profile));
      }
    }
    // The schema is copied under the lock, so loading another schema later does not affect a job
    // that is already running.
    schema = *state.schema;
  }
  // The seed is passed apart from the spec; the store draws a random one when the request gives
  // none.
  const std::string id = jobs.start(std::move(schema), std::move(spec), choices.value().seed);
  return ok_reply(nlohmann::json{{"jobId", id}});
}

Reply not_complete(std::string_view segment, const JobSnapshot& job) {
  return error_reply(409, "JOB_NOT_COMPLETE",
                     "Job " + quote_text(segment) + " is " + job.status +
                         "; only a complete job has a population");
}

Reply download(const Call& call, const JobStore& jobs) {
  const std::string segment = call.groups[1].str();
  const auto job = job_in_path(jobs, segment);
  if (!job) return job.error();
  // "format" is a required query parameter: a missing value and an unknown name give the same
  // error. It is checked before completeness, so a wrong format on an unfinished job answers the
  // validation error first.
  const auto format = call.request.has_param("format")
                          ? population_format_named(call.request.get_param_value("format"))
                          : std::nullopt;
  if (!format) return validation_error(format_choice_message());
  if (!job.value().population) return not_complete(segment, job.value());
  const Population& made = *job.value().population;
  auto files = render_population(made.schema(), made.spec(), *format);
  if (!files) {
    return error_reply(500, "INTERNAL_ERROR",
                       "Could not write the files: " + files.error().message);
  }
  nlohmann::ordered_json list = nlohmann::ordered_json::object();
  // Files are keyed by name, so a later file with the same name would replace an earlier one.
  for (auto& file : files.value()) list[file.name] = std::move(file.text);
  return ordered_reply({{"files", std::move(list)}});
}

Reply analytics(const Call& call, const JobStore& jobs) {
  const std::string segment = call.groups[1].str();
  const auto job = job_in_path(jobs, segment);
  if (!job) return job.error();
  if (!job.value().population) return not_complete(segment, job.value());
  return ordered_reply(analytics_json(job.value().population->summary()));
}

}  // namespace

Expected<JobSnapshot, Reply> job_in_path(const JobStore& jobs, std::string_view segment) {
  std::optional<JobSnapshot> job;
  // Only identifier-shaped segments are looked up; anything else answers 404 without reaching the
  // store.
  if (is_identifier(segment)) job = jobs.find(segment);
  if (!job) return error_reply(404, "NOT_FOUND", "No generation job " + quote_text(segment));
  return std::move(*job);
}

void add_generate_routes(Routes& routes, PopulationState& state, JobStore& jobs) {
  routes.add("POST", "/api/corvane/generate",
             [&state, &jobs](const Call& call) { return start_generation(call, state, jobs); });
  routes.add("GET", "/api/corvane/generate/([^/]+)", [&jobs](const Call& call) {
    const auto job = job_in_path(jobs, call.groups[1].str());
    return job ? ordered_reply(progress_json(job.value())) : job.error();
  });
  routes.add("GET", "/api/corvane/generate/([^/]+)/download",
             [&jobs](const Call& call) { return download(call, jobs); });
  routes.add("GET", "/api/corvane/generate/([^/]+)/analytics",
             [&jobs](const Call& call) { return analytics(call, jobs); });
}

}  // namespace corvane_standins::bridge
