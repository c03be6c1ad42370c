// The stand-in Bridge's generation jobs, files, analytics, saved configurations, recipes,
// seeding and job controls, driven over loopback against the real process.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "population_formats.hpp"
#include "standin_process.hpp"
#include "test_env.hpp"

namespace {

using namespace corvane_desktop::test_support;
using namespace corvane_standins::bridge::test_support;
using nlohmann::json;
using namespace std::chrono_literals;

// Matches whole-second UTC timestamps that end in Z. With regex_match the entire startedAt or
// completedAt string must fit, so fractional seconds or an offset fail the check.
const std::regex kIsoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
// Job and recipe ids must be one or more ASCII letters, digits or hyphens. regex_match rejects an
// empty string, so a missing jobId or recipeId fails here.
const std::regex kIdentifier("[A-Za-z0-9-]+");

// Each helper only builds the Request (method, target, headers, body) for ask. Callers pass the
// optional answer straight to data_of or expect_error without unwrapping it.
std::optional<Answer> get(int port, const std::string& target) {
  return ask(port, Request{"GET", target, {}, {}});
}

// Only POST carries a JSON content type. The body is sent exactly as given, so tests can post an
// empty body or a non-object and see how it is refused.
std::optional<Answer> post(int port, const std::string& target, const std::string& body) {
  return ask(port, Request{"POST", target, {"Content-Type: application/json"}, body});
}

// DELETE sends no body. The seeding cleanup route takes its connection string and provider from
// the query string instead.
std::optional<Answer> remove(int port, const std::string& target) {
  return ask(port, Request{"DELETE", target, {}, {}});
}

// A stand-in whose jobs run for at least `job_ms` milliseconds.
Running start_bridge(int job_ms) {
  // The pacing variable is set before start_ready, so the process started there sees it. Zero
  // means jobs run as fast as they can; larger values leave time to watch the pending and running
  // states.
  ScopedEnvironment environment;
  environment.set("ALDREM_STANDIN_JOB_MS", std::to_string(job_ms));
  return start_ready();
}

// Selects the clinic-demo library schema. Generation is refused with NO_SCHEMA until some schema
// is in use, as the validation test checks first.
void use_clinic(int port) { data_of(post(port, "/api/corvane/library/clinic-demo/use", "{}")); }

// Answers the new job's id. A non-object reply yields an empty id, which fails the identifier
// check here, not later as a confusing request path.
std::string start_job(int port, const json& request) {
  const json data = data_of(post(port, "/api/corvane/generate", request.dump()));
  const std::string id = data.is_object() ? data.value("jobId", "") : "";
  EXPECT_TRUE(std::regex_match(id, kIdentifier)) << data.dump();
  return id;
}

// Answers the whole progress object as served. Several tests compare these objects for equality,
// so any field that changes between reads is noticed.
json progress(int port, const std::string& id) {
  return data_of(get(port, "/api/corvane/generate/" + id));
}

// Polls the job until `done` holds (or 30 seconds pass); answers the last progress. Checks on
// the way that the count never goes back.
json poll_until(int port, const std::string& id, const std::function<bool(const json&)>& done) {
  // The 30-second deadline bounds the loop even if the job never reaches the wanted state. The
  // last progress read is still returned, so the failure message can show it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  std::size_t last_count = 0;
  json job;
  while (std::chrono::steady_clock::now() < deadline) {
    job = progress(port, id);
    // An answer that is not an object ends polling at once and falls through to the failure
    // report.
    if (!job.is_object()) break;
    const auto count = job.value("generatedCount", std::size_t{0});
    // generatedCount may never go down between reads. Counts of 0, 120, 120 and 340 all pass; a
    // drop from 340 to 300 is reported.
    EXPECT_GE(count, last_count) << job.dump();
    last_count = count;
    if (done(job)) return job;
    // Reads every 10 ms, so that a short running phase is still caught part-way.
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "the job did not get there: " << job.dump();
  return job;
}

json until_complete(int port, const std::string& id) {
  return poll_until(port, id,
                    [](const json& job) { return job.value("status", "") == "complete"; });
}

// The final progress is dropped; only the id is answered, for later downloads, analytics or
// progress checks.
std::string complete_job(int port, const json& request) {
  const std::string id = start_job(port, request);
  until_complete(port, id);
  return id;
}

json download(int port, const std::string& id, const std::string& format) {
  return data_of(get(port, "/api/corvane/generate/" + id + "/download?format=" + format));
}

// Stops the process with SIGTERM and waits up to five seconds for it to exit. Both streams are
// read after the exit, so they hold everything it wrote up to then.
std::string stop_and_collect_output(Running& bridge) {
  bridge.standin->signal(SIGTERM);
  EXPECT_TRUE(bridge.standin->exited_within(std::chrono::seconds(5)));
  return bridge.standin->output() + bridge.standin->errors();
}

// Each job is paced to at least 1500 ms, so its first progress is still pending and it can be held
// while running.
TEST(StandinGeneration, AJobGoesFromPendingThroughRunningToComplete) {
  Running bridge = start_bridge(1500);
  // Stops the test at once if starting the process already recorded a failure, since every later
  // request would fail too.
  ASSERT_FALSE(testing::Test::HasFailure());
  use_clinic(bridge.port);
  const std::string id = start_job(bridge.port, {{"count", 500}, {"format", "csv"}});

  // This is read right after the start. It must show no progress yet, and the completedAt and
  // error fields must be absent, not just empty.
  const json pending = progress(bridge.port, id);
  EXPECT_EQ(pending.value("status", ""), "pending") << pending.dump();
  EXPECT_EQ(pending.value("generatedCount", -1), 0);
  EXPECT_EQ(pending.value("totalCount", 0), 500);
  EXPECT_EQ(pending.value("validationErrorCount", -1), 0);
  const std::string started = pending.value("startedAt", "");
  EXPECT_TRUE(std::regex_match(started, kIsoTime)) << started;
  EXPECT_FALSE(pending.contains("completedAt") || pending.contains("error")) << pending.dump();

  // Part-way, a held job stays where it is, and has nothing to download yet.
  const json moving = poll_until(bridge.port, id, [](const json& job) {
    // Waits until work has actually begun, so that the hold below catches the job mid-run rather
    // than while pending.
    return job.value("status", "") == "running" && job.value("generatedCount", 0) > 0;
  });
  // Holding freezes the job where it is. Only the later release lets it go on.
  data_of(post(bridge.port, "/control/jobs/" + id + "/hold", ""));
  const json held = progress(bridge.port, id);
  EXPECT_EQ(held.value("status", ""), "running");
  const int count = held.value("generatedCount", 0);
  EXPECT_GE(count, moving.value("generatedCount", 0));
  EXPECT_LT(count, 500) << "the job ended before it could be held; pacing is off";
  // progressPercent is the share of the 500 patients done. 120 generated gives 120 / 5.0 = 24.0,
  // which must match within 0.1.
  EXPECT_NEAR(held.value("progressPercent", 0.0), count / 5.0, 0.1);
  // After 300 ms the whole progress object must be identical. This shows the hold stops the count,
  // the percent and every other field.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(progress(bridge.port, id), held);
  // Both the download and the analytics route refuse a running job with 409 and the same message
  // naming its state.
  for (const std::string part : {"/download?format=csv", "/analytics"}) {
    EXPECT_EQ(expect_error(get(bridge.port, "/api/corvane/generate/" + id + part), 409,
                           "JOB_NOT_COMPLETE"),
              "Job \"" + id + "\" is running; only a complete job has a population");
  }

  // Once released, the job must finish with every count at the total. Its startedAt stays as first
  // reported.
  data_of(post(bridge.port, "/control/jobs/" + id + "/release", ""));
  const json complete = until_complete(bridge.port, id);
  EXPECT_EQ(complete.value("generatedCount", 0), 500);
  EXPECT_EQ(complete.value("totalCount", 0), 500);
  EXPECT_EQ(complete.value("progressPercent", 0), 100);
  EXPECT_EQ(complete.value("startedAt", ""), started);
  const std::string completed = complete.value("completedAt", "");
  EXPECT_TRUE(std::regex_match(completed, kIsoTime)) << completed;
  // These timestamps compare correctly as plain text, because each field is zero-padded to a fixed
  // width in year-to-second order.
  EXPECT_LE(started, completed);
}

// Every bad body gets a 400 with an exact message naming the first field at fault. A valid body on
// a process with no schema gets NO_SCHEMA instead.
TEST(StandinGeneration, RequestsAreCheckedBeforeAJobStarts) {
  struct Case {
    std::string body;
    std::string message;
  };
  const std::string bad_count = "count must be a whole number from 1 to 100000";
  const std::string bad_format = "format must be one of \"sql\", \"csv\", \"hl7\", \"fhir\"";
  const std::string bad_seed = "seed must be a whole number of 0 or more";
  const std::string bad_focus =
      "geographicFocus must be the full name of one of the fifty states of the United States, "
      "such as \"New York\"";
  const std::string bad_edge =
      "edgeCaseProfile must be one of \"pediatric\", \"geriatric\", \"oncology\", \"maternal\"";
  // Counts are refused when zero, negative, fractional, far too large, beyond 100000, of the wrong
  // JSON type, null or absent. format, seed, geographicFocus, edgeCaseProfile and profile follow
  // with their own wrong values, then bodies that are not JSON objects at all.
  const Case cases[] = {
      {R"({"count": 0, "format": "sql"})", bad_count},
      {R"({"count": -1, "format": "sql"})", bad_count},
      {R"({"count": 2.5, "format": "sql"})", bad_count},
      {R"({"count": 1e12, "format": "sql"})", bad_count},
      {R"({"count": 100001, "format": "sql"})", bad_count},
      {R"({"count": 18446744073709551615, "format": "sql"})", bad_count},
      {R"({"count": "10", "format": "sql"})", bad_count},
      {R"({"count": null, "format": "sql"})", bad_count},
      {R"({"count": true, "format": "sql"})", bad_count},
      {R"({"format": "sql"})", bad_count},
      {R"({"count": 10})", bad_format},
      {R"({"count": 10, "format": "SQL"})", bad_format},
      {R"({"count": 10, "format": "xml"})", bad_format},
      {R"({"count": 10, "format": 1})", bad_format},
      {R"({"count": 10, "format": "sql", "seed": -1})", bad_seed},
      {R"({"count": 10, "format": "sql", "seed": 1.5})", bad_seed},
      {R"({"count": 10, "format": "sql", "seed": "7"})", bad_seed},
      {R"({"count": 10, "format": "sql", "geographicFocus": "NY"})", bad_focus},
      {R"({"count": 10, "format": "sql", "geographicFocus": "new york"})", bad_focus},
      {R"({"count": 10, "format": "sql", "geographicFocus": "District of Columbia"})", bad_focus},
      {R"({"count": 10, "format": "sql", "geographicFocus": ""})", bad_focus},
      {R"({"count": 10, "format": "sql", "geographicFocus": 5})", bad_focus},
      {R"({"count": 10, "format": "sql", "edgeCaseProfile": "none"})", bad_edge},
      {R"({"count": 10, "format": "sql", "edgeCaseProfile": "Pediatric"})", bad_edge},
      {R"({"count": 10, "format": "sql", "profile": 3})", "profile must be a string"},
      {R"({"count": 10, "format": "sql", "profile": "nope"})",
       "profile must name a learned profile; there is none named \"nope\""},
      {"[]", "Request body must be a JSON object"},
      {"", "Request body must be a JSON object"},
  };
  // With zero pacing, the accepted jobs below complete quickly.
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // This is sent before any schema is in use, with an otherwise valid body, so the refusal can
  // only come from the missing schema.
  EXPECT_EQ(
      expect_error(post(bridge.port, "/api/corvane/generate", R"({"count":1,"format":"sql"})"), 409,
                   "NO_SCHEMA"),
      "Load or connect a schema before generating");
  use_clinic(bridge.port);
  // SCOPED_TRACE names the offending body in any failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(
        expect_error(post(bridge.port, "/api/corvane/generate", c.body), 400, "VALIDATION_ERROR"),
        c.message);
  }

  // Whole numbers written as 2.0 count, null counts as not sent, every state's full name and
  // every edge case works, and a learned profile may be named.
  data_of(post(bridge.port, "/api/corvane/learn", R"({"sampleSize": 10})"));
  // Accepted: whole numbers written as 2.0 and 7.0, seed 0, nulls treated as not sent, a two-word
  // state with an edge case and a profile, and a very large seed.
  const std::string accepted[] = {
      R"({"count": 2.0, "format": "fhir", "seed": 0})",
      R"({"count": 3, "format": "hl7", "seed": 7.0, "profile": null, "geographicFocus": null})",
      R"({"count": 3, "format": "csv", "geographicFocus": "New Hampshire",
          "edgeCaseProfile": "maternal", "profile": "clinic-demo-profile-1"})",
      R"({"count": 3, "format": "sql", "seed": 18446744073709551615})",
  };
  for (const auto& body : accepted) {
    SCOPED_TRACE(body);
    // Each accepted body must run to completion. Its totalCount is the count read back as an int,
    // so 2.0 must become 2.
    const std::string id = complete_job(bridge.port, json::parse(body));
    EXPECT_EQ(progress(bridge.port, id).value("totalCount", 0),
              json::parse(body)["count"].get<int>());
  }
  // The largest population is accepted (the stand-in is stopped before it is done).
  const std::string largest = start_job(bridge.port, {{"count", 100000}, {"format", "sql"}});
  EXPECT_EQ(progress(bridge.port, largest).value("totalCount", 0), 100000);
}

// Every id that is not exactly a known job gets 404 NOT_FOUND on the progress, download, analytics
// and fail routes.
TEST(StandinGeneration, UnknownAndMalformedJobIdsAreNotFound) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  use_clinic(bridge.port);
  const std::string known = complete_job(bridge.port, {{"count", 5}, {"format", "sql"}});
  struct Case {
    std::string segment;
    std::string message;  // "" when the path is no route at all
  };
  // Covers an unknown id, an underscore, encoded slashes and dots, and a known id with a trailing
  // encoded space. A 65-character id is echoed cut to 64 characters plus an ellipsis. "../x"
  // matches no route, so only its status and code are checked.
  const Case cases[] = {
      {"job-999-abcdef", "No generation job \"job-999-abcdef\""},
      {"job_1", "No generation job \"job_1\""},
      {"a%2Fb", "No generation job \"a%2Fb\""},
      {known + "%20", "No generation job \"" + known + "%20\""},
      {"%2e%2e", "No generation job \"%2e%2e\""},
      {std::string(65, 'j'), "No generation job \"" + std::string(64, 'j') + "…\""},
      {"../x", ""},
  };
  for (const auto& c : cases) {
    for (const std::string part : {"", "/download?format=sql", "/analytics"}) {
      const std::string target = "/api/corvane/generate/" + c.segment + part;
      SCOPED_TRACE(target);
      const std::string message = expect_error(get(bridge.port, target), 404, "NOT_FOUND");
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message);
      }
    }
    SCOPED_TRACE(c.segment);
    // The fail control route must refuse the same segments, so the controls cannot reach a job the
    // public routes would not find.
    const std::string message = expect_error(
        post(bridge.port, "/control/jobs/" + c.segment + "/fail", ""), 404, "NOT_FOUND");
    if (!c.message.empty()) {
      EXPECT_EQ(message, c.message);
    }
  }
  // None of the near-miss requests, including the known id with %20 added, may have touched the
  // known job.
  EXPECT_EQ(progress(bridge.port, known).value("status", ""), "complete");
}

// Two jobs from the same request and seed give identical files in every format, while a different
// seed gives a different SQL file.
TEST(StandinGeneration, TheSameRequestAndSeedGiveTheSameFiles) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  use_clinic(bridge.port);
  const json request = {
      {"count", 40}, {"format", "sql"}, {"seed", 42}, {"geographicFocus", "Ohio"}};
  const std::string first = complete_job(bridge.port, request);
  const std::string second = complete_job(bridge.port, request);
  json other_request = request;
  other_request["seed"] = 43;
  const std::string other = complete_job(bridge.port, other_request);

  // A job keeps the schema it started with; every format of it can be downloaded, whatever
  // the job's own format.
  data_of(post(bridge.port, "/api/corvane/library/hospital-ehr/use", "{}"));
  // An empty list means the format is one file. For csv, three named files are expected, with
  // patients.csv sent before encounters.csv.
  const std::map<std::string, std::vector<std::string>> names = {
      {"sql", {}},
      {"csv", {"patients.csv", "encounters.csv", "load.sql"}},
      {"hl7", {}},
      {"fhir", {}}};
  for (const auto& [format, file_names] : names) {
    SCOPED_TRACE(format);
    const auto answer =
        get(bridge.port, "/api/corvane/generate/" + first + "/download?format=" + format);
    const json files = data_of(answer)["files"];
    ASSERT_TRUE(files.is_object() && !files.empty()) << answer->body;
    for (const auto& [name, text] : files.items()) {
      EXPECT_TRUE(text.is_string() && !text.get<std::string>().empty()) << name;
    }
    if (file_names.empty()) {
      EXPECT_EQ(files.size(), 1u);
    } else {
      // The tables' files in insert order, as sent.
      EXPECT_EQ(files.size(), file_names.size());
      // Positions are taken in the raw body, because parsing into json keeps object keys sorted,
      // which would hide the order in which the files were sent.
      EXPECT_LT(answer->body.find("\"" + file_names[0] + "\""),
                answer->body.find("\"" + file_names[1] + "\""));
    }
    // The second job, made from the same request and seed, must give the same files for this
    // format.
    EXPECT_EQ(download(bridge.port, second, format), data_of(answer));
  }
  EXPECT_NE(download(bridge.port, other, "sql"), download(bridge.port, first, "sql"));

  const std::string choices = "format must be one of \"sql\", \"csv\", \"hl7\", \"fhir\"";
  // A wrong, empty, wrongly cased or absent format, or a misspelled query key, all get the same
  // 400 message listing the four choices.
  for (const std::string query : {"?format=xml", "?format=", "?format=SQL", "", "?formats=sql"}) {
    SCOPED_TRACE(query);
    EXPECT_EQ(expect_error(get(bridge.port, "/api/corvane/generate/" + first + "/download" + query),
                           400, "VALIDATION_ERROR"),
              choices);
  }
}

// The analytics object's keys, its age groups and its top diagnoses must keep the order the server
// built them in.
TEST(StandinGeneration, AnalyticsKeepTheirGroupsInOrder) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // A schema with diagnoses, so that there are top diagnoses to count.
  data_of(post(bridge.port, "/api/corvane/library/hospital-ehr/use", "{}"));
  const std::string id =
      complete_job(bridge.port, {{"count", 300}, {"format", "sql"}, {"seed", 5}});
  const auto answer = get(bridge.port, "/api/corvane/generate/" + id + "/analytics");
  const json analytics = data_of(answer);
  ASSERT_TRUE(analytics.is_object());
  EXPECT_EQ(analytics.value("totalPatients", 0), 300);
  for (const char* key : {"totalDiagnoses", "totalLabResults"})
    EXPECT_TRUE(analytics[key].is_number());
  for (const char* key :
       {"ageGroupDistribution", "sexDistribution", "raceDistribution", "topDiagnoses"}) {
    EXPECT_TRUE(analytics[key].is_object()) << key;
  }
  // The keys come as built, not sorted, and so do the groups.
  const auto ordered = nlohmann::ordered_json::parse(answer->body);
  std::vector<std::string> keys;
  for (const auto& [key, value] : ordered["data"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"totalPatients", "totalDiagnoses", "totalLabResults",
                                            "ageGroupDistribution", "sexDistribution",
                                            "raceDistribution", "topDiagnoses"}));
  std::size_t last = 0;
  // Each age group is located by its first quoted occurrence in the raw body. Each must come after
  // the previous one, so the five groups are sent youngest first.
  for (const std::string group : {"0-17", "18-34", "35-49", "50-64", "65+"}) {
    const std::size_t at = answer->body.find("\"" + group + "\"");
    ASSERT_NE(at, std::string::npos) << group;
    EXPECT_GT(at, last) << group;
    last = at;
  }
  // The top diagnoses as sent: most frequent first.
  std::vector<int> counts;
  for (const auto& [label, count] : ordered["data"]["topDiagnoses"].items()) {
    counts.push_back(count.get<int>());
  }
  EXPECT_FALSE(counts.empty());
  // Being sorted in reverse means the forward order never rises. Counts 40, 31, 31, 12 pass; 12,
  // 40 fail.
  EXPECT_TRUE(std::is_sorted(counts.rbegin(), counts.rend())) << answer->body;
}

TEST(StandinGeneration, ConfigurationsAreSavedListedAndReplaced) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // With nothing saved, the list is an empty array, not null or an error.
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config")), json::array());
  const json first = json::parse(R"({"name": "first", "schemaRef": "clinic-demo", "count": 500,
      "format": "csv", "seed": 9, "geographicFocus": "Texas", "edgeCaseProfile": "oncology",
      "profileRef": "clinic-demo-profile-1"})");
  // A name with a space and an empty schemaRef are both accepted.
  const json spaced = json::parse(R"({"name": "a b", "schemaRef": "", "count": 10,
      "format": "sql"})");
  // A slash in the name is allowed. count 2.0 and a null seed test how values are normalised on
  // save.
  const json slashed = json::parse(R"({"name": "a/b", "schemaRef": "", "count": 2.0,
      "format": "fhir", "seed": null})");
  for (const auto& config : {first, spaced, slashed}) {
    // parse_body checks the whole reply envelope: saving answers only {"success": true}, with no
    // data.
    const json body = parse_body(*post(bridge.port, "/api/corvane/config", config.dump()));
    EXPECT_EQ(body, json({{"success", true}}));
  }
  // What is stored has count 2 for 2.0, and the null seed is dropped entirely, not kept as null.
  json slashed_saved = slashed;
  slashed_saved["count"] = 2;
  slashed_saved.erase("seed");
  // The list returns configurations in the order they were first saved.
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config")), (json{first, spaced, slashed_saved}));
  // The name in the path is percent-decoded: a%20b finds "a b" and a%2Fb finds "a/b".
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config/a%20b")), spaced);
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config/a%2Fb")), slashed_saved);
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config/first")), first);

  // Saving a name again replaces it where it was; the name is kept trimmed.
  const json replaced = json::parse(R"({"name": "  first ", "schemaRef": "", "count": 7,
      "format": "hl7"})");
  data_of(post(bridge.port, "/api/corvane/config", replaced.dump()));
  json replaced_saved = replaced;
  replaced_saved["name"] = "first";
  // The re-saved name is trimmed to "first", and it replaces the old entry in its first position
  // instead of moving to the end.
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config")),
            (json{replaced_saved, spaced, slashed_saved}));

  // An unknown name, a broken escape "a%2", and a%20b%2F (which decodes to a name never saved) are
  // all 404. rfind with position 0 checks only the message's opening words.
  for (const std::string segment : {"nope", "a%2", "a%20b%2F"}) {
    SCOPED_TRACE(segment);
    EXPECT_EQ(expect_error(get(bridge.port, "/api/corvane/config/" + segment), 404, "NOT_FOUND")
                  .rfind("No saved configuration named \"", 0),
              0u);
  }

  const std::string bad_name = "name must be 1 to 100 characters, without control characters";
  // Builds a minimal valid configuration and sets or removes one key in it. A discarded json value
  // is the marker for "leave this key out".
  const auto with = [](const char* key, const json& value) {
    json config = {{"name", "n"}, {"schemaRef", ""}, {"count", 1}, {"format", "sql"}};
    if (value.is_discarded()) {
      config.erase(key);
    } else {
      config[key] = value;
    }
    return config.dump();
  };
  const json missing(json::value_t::discarded);
  // Refused names: absent, empty, only spaces (empty once trimmed), 101 characters, a \x01 byte, a
  // U+0085 control and a number. The \x01 literal is split so that the following b is not read as
  // another hex digit of the escape.
  const std::pair<std::string, std::string> refused[] = {
      {with("name", missing), bad_name},
      {with("name", ""), bad_name},
      {with("name", "   "), bad_name},
      {with("name", std::string(101, 'x')), bad_name},
      {with("name",
            "a\x01"
            "b"),
       bad_name},
      {with("name", "a\u0085b"), bad_name},
      {with("name", 5), bad_name},
      {with("schemaRef", 5), "schemaRef must be a string"},
      {with("profileRef", false), "profileRef must be a string"},
      {with("count", 0), "count must be a whole number from 1 to 100000"},
      {with("format", "xml"), "format must be one of \"sql\", \"csv\", \"hl7\", \"fhir\""},
      {with("geographicFocus", "Puerto Rico"),
       "geographicFocus must be the full name of one of the fifty states of the United States, "
       "such as \"New York\""},
  };
  for (const auto& [body, message] : refused) {
    SCOPED_TRACE(body);
    EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/config", body), 400, "VALIDATION_ERROR"),
              message);
  }
  // A hundred characters, counted as characters rather than bytes, are still a name.
  std::string hundred;
  // Each é takes two bytes in UTF-8, so this name is 200 bytes but exactly 100 characters, and
  // must be accepted.
  for (int i = 0; i < 100; ++i) hundred += "é";
  data_of(post(bridge.port, "/api/corvane/config", with("name", hundred)));
  // Four entries: the replaced first, "a b", "a/b" and the new hundred-character name.
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/config")).size(), 4u);
}

// A saved configuration exported as a recipe answers a loopback link; fetching that link's path
// returns the id, the title and the configuration.
TEST(StandinGeneration, AnExportedRecipeLinkAnswersTheRecipe) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  const json config = json::parse(R"({"name": "chronic-care-500", "schemaRef": "clinic-demo",
      "count": 500, "format": "sql", "geographicFocus": "Maine"})");
  data_of(post(bridge.port, "/api/corvane/config", config.dump()));
  const json saved = data_of(get(bridge.port, "/api/corvane/config/chronic-care-500"));
  const json exported =
      data_of(post(bridge.port, "/api/recipe/export",
                   json{{"corvanePopulationConfig", saved}, {"title", "chronic-care-500"}}.dump()));
  const std::string id = exported.value("recipeId", "");
  EXPECT_TRUE(std::regex_match(id, kIdentifier)) << exported.dump();
  // The link is absolute, naming localhost and this port. Only the path after that prefix is
  // fetched.
  const std::string prefix = "http://localhost:" + std::to_string(bridge.port);
  const std::string link = exported.value("link", "");
  ASSERT_EQ(link, prefix + "/api/recipe/" + id);
  EXPECT_EQ(
      data_of(get(bridge.port, link.substr(prefix.size()))),
      (json{{"recipeId", id}, {"title", "chronic-care-500"}, {"corvanePopulationConfig", saved}}));

  expect_error(get(bridge.port, "/api/recipe/recipe-9-000000"), 404, "NOT_FOUND");
  // A recipe needs an object for its configuration, and that object is checked like a save (here
  // the missing count is reported). It also needs a title that follows the same length rule as a
  // name.
  const std::pair<json, std::string> refused[] = {
      {json{{"title", "t"}}, "corvanePopulationConfig must be a saved configuration"},
      {json{{"corvanePopulationConfig", "x"}, {"title", "t"}},
       "corvanePopulationConfig must be a saved configuration"},
      {json{{"corvanePopulationConfig", {{"name", "n"}, {"schemaRef", ""}}}, {"title", "t"}},
       "count must be a whole number from 1 to 100000"},
      {json{{"corvanePopulationConfig", saved}},
       "title must be 1 to 100 characters, without control characters"},
  };
  for (const auto& [body, message] : refused) {
    SCOPED_TRACE(body.dump());
    EXPECT_EQ(
        expect_error(post(bridge.port, "/api/recipe/export", body.dump()), 400, "VALIDATION_ERROR"),
        message);
  }
}

// Seeding answers its plan and results without ever echoing the connection string, in replies or
// in the process output.
TEST(StandinGeneration, SeedingReportsItsPlanAndNeverRepeatsTheTarget) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // Every connection string holds the marker, so that any echo of it can be found.
  // A loopback port nothing listens on: the PostgreSQL target is never reached.
  const std::string closed = std::to_string(free_port());
  const std::string target =
      "Host=127.0.0.1;Port=" + closed + ";Database=clinic;Password=marker-5eed x";
  const json body = {{"connectionString", target}, {"provider", "postgres"}};
  // The same target as above, percent-encoded for the cleanup query, with its space written as +.
  const std::string cleanup_query =
      "/api/corvane/seed/cleanup?connectionString=Host%3D127.0.0.1%3BPort%3D" + closed +
      "%3BDatabase%3Dclinic%3BPassword%3Dmarker-5eed+x&provider=postgres";
  std::vector<std::string> bodies;
  // Every reply body is kept, so that all of them can be searched for the marker at the end.
  const auto keep = [&bodies](const std::optional<Answer>& answer) {
    if (answer) bodies.push_back(answer->body);
    return answer;
  };

  // Before any complete job, the dry run, the seed and the cleanup all answer 409 NO_POPULATION
  // with the same text.
  const std::string no_population = "Generate a population first, then return here to seed it.";
  use_clinic(bridge.port);
  EXPECT_EQ(expect_error(keep(post(bridge.port, "/api/corvane/seed/dry-run", body.dump())), 409,
                         "NO_POPULATION"),
            no_population);
  EXPECT_EQ(
      expect_error(keep(post(bridge.port, "/api/corvane/seed", body.dump())), 409, "NO_POPULATION"),
      no_population);
  EXPECT_EQ(expect_error(keep(remove(bridge.port, cleanup_query)), 409, "NO_POPULATION"),
            no_population);

  // Completes a 30-patient clinic-demo job, which becomes the population the seeding routes use.
  complete_job(bridge.port, {{"count", 30}, {"format", "sql"}, {"seed", 1}});
  const json plan = data_of(keep(post(bridge.port, "/api/corvane/seed/dry-run", body.dump())));
  ASSERT_TRUE(plan.is_object());
  const std::string sql = plan.value("sql", "");
  EXPECT_NE(sql.find("patients"), std::string::npos) << sql;
  const json counts = plan["tableRowCounts"];
  // The plan lists exactly two tables, patients first with all 30 patients. The rows total feeds
  // the expected seeding message below.
  ASSERT_TRUE(counts.is_array() && counts.size() == 2) << plan.dump();
  EXPECT_EQ(counts[0].value("tableName", ""), "patients");
  EXPECT_EQ(counts[0].value("rows", 0), 30);
  EXPECT_EQ(counts[1].value("tableName", ""), "encounters");
  const int rows = counts[0].value("rows", 0) + counts[1].value("rows", 0);
  EXPECT_EQ(plan["fkIntegrity"], json::parse(R"([{"constraintName": "fk_encounters_patient_id",
      "fromTable": "encounters", "toTable": "patients", "passed": true, "violationCount": 0}])"));
  // A target that cannot be read: the plan claims none of its tables.
  EXPECT_FALSE(plan.contains("targetTables")) << plan.dump();

  // Only a PostgreSQL target is written; the others get a dry write.
  const json dry_write = {{"connectionString", target}, {"provider", "sqlserver"}};
  const json seeded = data_of(keep(post(bridge.port, "/api/corvane/seed", dry_write.dump())));
  EXPECT_EQ(seeded.value("message", ""),
            "Seeded " + std::to_string(rows) +
                " rows into 2 tables (SQL Server, dry write: no database was contacted).");
  EXPECT_EQ(seeded["tableRowCounts"], counts);
  EXPECT_EQ(seeded["fkIntegrity"], plan["fkIntegrity"]);
  // A PostgreSQL target that does not answer: said so, and nothing of the target is repeated.
  const json unreached = {
      {"connectionString", "Host=127.0.0.1;Port=" + std::to_string(free_port()) +
                               ";Database=clinic;Password=marker-5eed x"},
      {"provider", "postgres"}};
  EXPECT_EQ(expect_error(keep(post(bridge.port, "/api/corvane/seed", unreached.dump())), 502,
                         "TARGET_UNREACHABLE"),
            "Could not connect to the PostgreSQL target: Connection refused.");
  // Nothing was written into a PostgreSQL target, so a cleanup removes nothing and says so.
  EXPECT_EQ(expect_error(keep(remove(bridge.port, cleanup_query)), 409, "NOTHING_SEEDED"),
            "Nothing was removed: this Bridge has written no population into a PostgreSQL "
            "database since it started.");

  const std::string providers =
      "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"";
  const std::string needs_string = "connectionString must be a non-empty string";
  struct Refused {
    json body;
    std::string code;
    std::string message;  // "" for the connection string help
  };
  // A missing or unknown provider and a missing or empty connection string have exact messages.
  // Connection strings that cannot be read get INVALID_CONNECTION_STRING, whose help text is not
  // compared.
  const Refused refused[] = {
      {{{"connectionString", target}}, "VALIDATION_ERROR", providers},
      {{{"connectionString", target}, {"provider", "oracle"}}, "VALIDATION_ERROR", providers},
      {{{"provider", "mysql"}}, "VALIDATION_ERROR", needs_string},
      {{{"provider", "mysql"}, {"connectionString", ""}}, "VALIDATION_ERROR", needs_string},
      {{{"provider", "postgres"}, {"connectionString", "just marker-5eed words"}},
       "INVALID_CONNECTION_STRING",
       ""},
      {{{"provider", "sqlite"}, {"connectionString", "marker-5eed.txt"}},
       "INVALID_CONNECTION_STRING",
       ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.body.dump());
    for (const std::string path : {"/api/corvane/seed/dry-run", "/api/corvane/seed"}) {
      const std::string message =
          expect_error(keep(post(bridge.port, path, c.body.dump())), 400, c.code);
      if (!c.message.empty()) {
        EXPECT_EQ(message, c.message);
      }
    }
  }
  // Cleanup queries missing the provider or the connection string, or with one that cannot be
  // read, must each answer 400.
  for (const std::string query : {"?connectionString=marker-5eed&provider=postgres",
                                  "?connectionString=Host%3Dmarker-5eed", "?provider=postgres"}) {
    SCOPED_TRACE(query);
    const auto answer = keep(remove(bridge.port, "/api/corvane/seed/cleanup" + query));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400) << answer->body;
  }

  for (const auto& text : bodies) EXPECT_EQ(text.find("marker-5eed"), std::string::npos) << text;
  // The output must log the cleanup's method and path without the query: neither the marker nor
  // the connectionString key may appear anywhere.
  const std::string output = stop_and_collect_output(bridge);
  EXPECT_NE(output.find("DELETE /api/corvane/seed/cleanup\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("marker-5eed"), std::string::npos) << output;
  EXPECT_EQ(output.find("connectionString"), std::string::npos) << output;
}

TEST(StandinGeneration, ControlsFailAndCancelJobsThatHaveNotFinished) {
  // Jobs are paced to at least a minute, so none of them can finish on its own during the test.
  Running bridge = start_bridge(60000);
  ASSERT_FALSE(testing::Test::HasFailure());
  use_clinic(bridge.port);
  const json request = {{"count", 200}, {"format", "sql"}};
  const std::string failing = start_job(bridge.port, request);
  const std::string cancelling = start_job(bridge.port, request);
  const std::string held = start_job(bridge.port, request);

  // fail answers the job's new progress, with status failed and an error naming the test control
  // as the cause.
  const json failed = data_of(post(bridge.port, "/control/jobs/" + failing + "/fail", ""));
  EXPECT_EQ(failed.value("status", ""), "failed");
  EXPECT_EQ(failed.value("error", ""), "Generation failed: stopped by the test control");
  EXPECT_EQ(
      data_of(post(bridge.port, "/control/jobs/" + cancelling + "/cancel", "")).value("status", ""),
      "cancelled");
  // A job held while pending stays pending.
  data_of(post(bridge.port, "/control/jobs/" + held + "/hold", ""));
  std::this_thread::sleep_for(600ms);
  // The failed job's progress must still equal the answer to fail, so nothing changed after it
  // ended.
  EXPECT_EQ(progress(bridge.port, failing), failed);
  EXPECT_EQ(progress(bridge.port, cancelling).value("status", ""), "cancelled");
  EXPECT_EQ(progress(bridge.port, held).value("status", ""), "pending");
  data_of(post(bridge.port, "/control/jobs/" + held + "/release", ""));
  poll_until(bridge.port, held,
             [](const json& job) { return job.value("status", "") == "running"; });

  // Every finished job refuses fail, cancel and hold with 409 JOB_FINISHED. Its analytics report
  // its state after the opening words "Job "id" is ".
  for (const auto& id : {failing, cancelling}) {
    for (const std::string action : {"fail", "cancel", "hold"}) {
      SCOPED_TRACE(id + " " + action);
      EXPECT_EQ(expect_error(post(bridge.port, "/control/jobs/" + id + "/" + action, ""), 409,
                             "JOB_FINISHED"),
                "Job \"" + id + "\" has already finished");
    }
    EXPECT_EQ(expect_error(get(bridge.port, "/api/corvane/generate/" + id + "/analytics"), 409,
                           "JOB_NOT_COMPLETE")
                  .rfind("Job \"" + id + "\" is ", 0),
              0u);
  }
  // release is not refused on a failed job; it answers the progress, still failed.
  EXPECT_EQ(
      data_of(post(bridge.port, "/control/jobs/" + failing + "/release", "")).value("status", ""),
      "failed");
  // Neither a failed nor a cancelled job is a population to seed.
  expect_error(post(bridge.port, "/api/corvane/seed/dry-run",
                    R"({"connectionString": "Host=127.0.0.1;Port=1", "provider": "postgres"})"),
               409, "NO_POPULATION");
  // An unknown action is 404, and a GET on a control route is 405: the controls take POST only.
  expect_error(post(bridge.port, "/control/jobs/" + held + "/explode", ""), 404, "NOT_FOUND");
  expect_error(get(bridge.port, "/control/jobs/" + held + "/fail"), 405, "METHOD_NOT_ALLOWED");
}

// Turns a download's files object into a name-to-text map. Each value must be a JSON string, or
// the conversion throws.
std::map<std::string, std::string> files_of(const json& download) {
  std::map<std::string, std::string> files;
  for (const auto& [name, text] : download["files"].items()) files[name] = text;
  return files;
}

// A job's four downloads and its analytics: one population, with the schema's encounters,
// diagnoses and lab results in every format or in none.
TEST(StandinGeneration, EveryFormatOfAJobDescribesTheSamePopulation) {
  Running bridge = start_bridge(0);
  ASSERT_FALSE(testing::Test::HasFailure());
  // Each schema is paired with the CSV file names and columns that facts_from_csv reads.
  // clinic-demo has no diagnoses or lab files; its encounters' reason_code column supplies the
  // diagnoses.
  struct Case {
    std::string schema;
    CsvTables tables;
  };
  const Case cases[] = {
      {"hospital-ehr", {"encounters.csv", "admit_date", "diagnoses.csv", "lab_results.csv"}},
      // Its encounters' reasons are its diagnoses.
      {"clinic-demo", {"encounters.csv", "encounter_date", "", "", "reason_code"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schema);
    data_of(post(bridge.port, "/api/corvane/library/" + c.schema + "/use", "{}"));
    // The job's own format is fhir, yet all four downloads are read from it.
    const std::string id = complete_job(bridge.port, {{"count", 30}, {"format", "fhir"}});
    // The CSV files give the reference facts for each patient. The FHIR and HL7 facts must equal
    // them exactly.
    const PopulationFacts facts =
        facts_from_csv(files_of(download(bridge.port, id, "csv")), c.tables);
    ASSERT_EQ(facts.size(), 30u);
    EXPECT_EQ(facts_from_fhir(files_of(download(bridge.port, id, "fhir"))["population.json"]),
              facts);
    EXPECT_EQ(facts_from_hl7(files_of(download(bridge.port, id, "hl7"))["population.hl7"]), facts);
    // For SQL, only row counts per table are compared, against the sums of the per-patient facts.
    const auto rows = sql_rows(files_of(download(bridge.port, id, "sql"))["population.sql"]);
    std::size_t encounters = 0, diagnoses = 0, labs = 0;
    for (const auto& [mrn, patient] : facts) {
      encounters += patient.encounters;
      diagnoses += patient.diagnoses;
      labs += patient.labs;
    }
    EXPECT_EQ(rows.at("patients"), 30u);
    EXPECT_EQ(rows.at("encounters"), encounters);
    EXPECT_GT(encounters, 0u);
    // Diagnoses appear exactly when the schema has a diagnoses file or an encounter reason column,
    // and lab results exactly when it has a lab file.
    EXPECT_EQ(diagnoses > 0, !c.tables.diagnoses.empty() || !c.tables.visit_reason.empty());
    EXPECT_EQ(labs > 0, !c.tables.labs.empty());
    const json analytics = data_of(get(bridge.port, "/api/corvane/generate/" + id + "/analytics"));
    EXPECT_EQ(analytics["totalPatients"], 30);
    // The analytics totals must match the counts taken from the files. topDiagnoses is empty
    // exactly when there are no diagnoses.
    EXPECT_EQ(analytics["totalDiagnoses"], diagnoses);
    EXPECT_EQ(analytics["totalLabResults"], labs);
    EXPECT_EQ(analytics["topDiagnoses"].empty(), diagnoses == 0) << analytics.dump();
  }
}

// The jobs are kept in the data folder: after a restart a complete job answers the same
// progress, analytics and files, and one that was still running is failed with its reason.
TEST(StandinGeneration, JobsOutliveARestartOfTheStandin) {
  // Every process in this test shares this data folder through the environment set below, so the
  // second and third starts read what the first one kept.
  TempFolder data("corvane-standin-data");
  ASSERT_FALSE(data.path().empty());
  ScopedEnvironment environment;
  environment.set("ALDREM_STANDIN_DATA_DIR", data.path().string());
  // Long enough to hold the second job before it runs.
  environment.set("ALDREM_STANDIN_JOB_MS", "600");
  struct Kept {
    json progress;
    json analytics;
    std::map<std::string, json> files;
  };
  std::string complete;
  std::string running;
  Kept before;
  {
    Running bridge = start_ready();
    ASSERT_FALSE(testing::Test::HasFailure());
    data_of(post(bridge.port, "/api/corvane/library/hospital-ehr/use", "{}"));
    complete = complete_job(bridge.port, {{"count", 25}, {"format", "csv"}, {"seed", 9}});
    before.progress = progress(bridge.port, complete);
    before.analytics =
        data_of(get(bridge.port, "/api/corvane/generate/" + complete + "/analytics"));
    for (const std::string format : {"sql", "csv", "hl7", "fhir"}) {
      before.files[format] = download(bridge.port, complete, format);
    }
    running = start_job(bridge.port, {{"count", 25}, {"format", "sql"}});
    // The held job is still pending when the process is stopped, so it is kept in its unfinished
    // state.
    data_of(post(bridge.port, "/control/jobs/" + running + "/hold", ""));
    EXPECT_EQ(progress(bridge.port, running).value("status", ""), "pending");
    stop_and_collect_output(bridge);
  }
  // Files that are not whole job records are left alone.
  const std::filesystem::path jobs = data.path() / "jobs";
  ASSERT_TRUE(std::filesystem::is_regular_file(jobs / (complete + ".json")));
  std::ofstream(jobs / "job-99-abcdef.json") << R"({"version": 1, "id": "job-99-abcdef"})";
  std::ofstream(jobs / "job-98-abcdef.json") << "[[[[" + std::string(100000, '[');
  std::ofstream(jobs / "job-97-abcdef.json") << "{\"version\": 1, \"id\": null}";

  // The restart must succeed despite those records. The complete job then answers the same
  // progress, analytics and files as before.
  Running again = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_EQ(progress(again.port, complete), before.progress);
  EXPECT_EQ(data_of(get(again.port, "/api/corvane/generate/" + complete + "/analytics")),
            before.analytics);
  for (const auto& [format, files] : before.files) {
    SCOPED_TRACE(format);
    EXPECT_EQ(download(again.port, complete, format), files);
  }
  // The job that was pending at the stop is now failed, with a message telling the user to
  // generate again.
  const json interrupted = progress(again.port, running);
  EXPECT_EQ(interrupted.value("status", ""), "failed");
  EXPECT_EQ(interrupted.value("error", ""),
            "Generation was interrupted: the Bridge stopped before the job finished. Generate "
            "the population again.");
  // A record missing its fields is not served as a job.
  EXPECT_EQ(expect_error(get(again.port, "/api/corvane/generate/job-99-abcdef"), 404, "NOT_FOUND"),
            "No generation job \"job-99-abcdef\"");
  // The kept population is the one to seed, and new jobs get ids of their own.
  EXPECT_EQ(
      data_of(post(again.port, "/api/corvane/seed/dry-run",
                   R"({"connectionString": "Host=127.0.0.1;Port=1", "provider": "postgres"})"))
          .is_object(),
      true);
  // A new job after the restart gets an id different from both kept jobs.
  data_of(post(again.port, "/api/corvane/library/clinic-demo/use", "{}"));
  const std::string next = complete_job(again.port, {{"count", 5}, {"format", "sql"}});
  EXPECT_NE(next, complete);
  EXPECT_NE(next, running);
  stop_and_collect_output(again);

  // Once more: the failed job stays failed, and the new job is kept too.
  Running third = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_EQ(progress(third.port, running), interrupted);
  EXPECT_EQ(progress(third.port, next).value("status", ""), "complete");
}

}  // namespace
