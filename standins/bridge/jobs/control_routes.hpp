#pragma once
// Test controls outside "/api/": POST "/control/jobs/{jobId}/fail", ".../cancel", ".../hold"
// and ".../release". Each answers the job's `JobProgress` after the change; an unknown job is
// 404 NOT_FOUND, a job that has already finished 409 JOB_FINISHED (release excepted).
#include "jobs/job_store.hpp"
#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `jobs` must outlive the routes.
void add_control_routes(Routes& routes, JobStore& jobs);

}  // namespace corvane_standins::bridge
