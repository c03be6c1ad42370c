#pragma once
// POST "/api/corvane/generate" (a `GenerationRequest` for the current schema; answers the new
// job's {jobId}), GET "/api/corvane/generate/{jobId}" (its `JobProgress`), and, for a complete
// job, GET ".../{jobId}/download?format=" ({files} in the renderer's order) and
// GET ".../{jobId}/analytics".
#include <string_view>

#include "common/expected.hpp"
#include "jobs/job_store.hpp"
#include "population/population_state.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// The job named by a path segment, or the 404 NOT_FOUND answer (also for a segment that
// cannot be a job id).
Expected<JobSnapshot, Reply> job_in_path(const JobStore& jobs, std::string_view segment);

// `state` and `jobs` must outlive the routes.
void add_generate_routes(Routes& routes, PopulationState& state, JobStore& jobs);

}  // namespace corvane_standins::bridge
