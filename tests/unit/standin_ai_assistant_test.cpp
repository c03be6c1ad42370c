// The stand-in Bridge's scripted assistant, driven over loopback against the real process: its
// NDJSON answers read raw, chunk by chunk, the approval ceiling, the structured tool results,
// the stream fault controls and the life of background runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.hpp"
#include "test_env.hpp"

namespace {

using namespace corvane_desktop::test_support;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kSecret = "Pa55-never-echoed";
// This connection string is used for the dry run and the seed target. It is also pasted into
// prompts, pins and chat messages to check that it never comes back out.
const std::string kConnection =
    "Host=127.0.0.1;Port=1;Database=clinic;Username=app;Password=" + kSecret;

// A GET with no headers and no body. What to do with an empty optional is left to the caller's
// helper.
std::optional<Answer> get(int port, const std::string& target) {
  return ask(port, Request{"GET", target, {}, {}});
}

// Every POST body in these tests is JSON, so the content type is always added.
std::optional<Answer> post(int port, const std::string& target, const std::string& body) {
  return ask(port, Request{"POST", target, {"Content-Type: application/json"}, body});
}

// A streamed answer as it came off the wire.
struct Streamed {
  // Parsed from the status line. It stays 0 when nothing arrived or no blank line ended the header
  // block.
  int status = 0;
  std::string content_type;
  std::string origin;  // Access-Control-Allow-Origin
  std::vector<std::string> chunks;
  bool complete = false;  // the closing zero-length chunk arrived
  // All chunk payloads joined, with the chunk framing removed.
  std::string body;

  // Splits the body on '\n' and drops the newlines. A trailing piece without a newline is kept,
  // but a final newline adds no empty line: "a\nb" gives {"a","b"} and "a\n" gives {"a"}. An empty
  // body gives no lines.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = body.find('\n', start)) != std::string::npos; start = end + 1) {
      out.push_back(body.substr(start, end - start));
    }
    if (start < body.size()) out.push_back(body.substr(start));
    return out;
  }

  // Every line parsed; a line that is not one JSON object fails the test.
  std::vector<json> events() const {
    // Parsing runs with exceptions off, so a bad line yields a discarded value instead of
    // throwing. The discarded value is still pushed, which keeps indexes in step with lines().
    // EXPECT rather than ASSERT lets the test go on after a bad line.
    std::vector<json> out;
    for (const auto& line : lines()) {
      const json event = json::parse(line, nullptr, false);
      EXPECT_TRUE(event.is_object()) << "not one JSON object: " << line;
      out.push_back(event);
    }
    return out;
  }
};

// Sends the request and reads up to the end of the connection, undoing the chunking.
Streamed stream(int port, const std::string& method, const std::string& target,
                const std::string& body = "") {
  // On any early return the caller gets status 0, empty fields and complete false.
  Streamed out;
  Fd sock = connect_to("127.0.0.1", port);
  // The Origin header is sent so the test can check that it is echoed back in
  // Access-Control-Allow-Origin.
  std::vector<std::string> headers{"Origin: corvane://localhost"};
  if (method == "POST") headers.push_back("Content-Type: application/json");
  if (sock.get() < 0 ||
      !send_all(sock.get(), request_text(Request{method, target, headers, body}))) {
    ADD_FAILURE() << "could not send " << target;
    return out;
  }
  std::string data;
  char buffer[4096];
  for (ssize_t got; (got = recv(sock.get(), buffer, sizeof(buffer), 0)) > 0;) {
    data.append(buffer, static_cast<std::size_t>(got));
  }
  // The header block ends at the first empty line. Without one, nothing else is parsed.
  const std::size_t head_end = data.find("\r\n\r\n");
  if (head_end == std::string::npos) return out;
  // Only this lowercased copy is searched, so header names match regardless of case. Values are
  // cut from data at the same offsets and keep their case, which assumes lower keeps every
  // character in place.
  const std::string head = lower(data.substr(0, head_end));
  // Bytes 9 to 11 of a status line such as "HTTP/1.1 200 OK" are "200".
  out.status = std::stoi(data.substr(9, 3));
  const auto header = [&](const std::string& name) {
    // Searching for "\r\n" plus the name skips the status line and matches only whole header
    // names. The value starts after the CRLF (2), the name and ": " (2), so "content-type" gives
    // at + 12 + 4.
    const auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return std::string();
    const auto from = at + name.size() + 4;
    return data.substr(from, head.find("\r\n", from) - from);
  };
  out.content_type = header("content-type");
  out.origin = header("access-control-allow-origin");
  // The body starts after the blank line. Chunked framing is a hex size line, CRLF, the payload,
  // then CRLF.
  std::size_t at = head_end + 4;
  while (true) {
    const std::size_t line_end = data.find("\r\n", at);
    if (line_end == std::string::npos) break;
    // Base 16: a size line of "1a" means 26 payload bytes.
    const std::size_t size = std::stoul(data.substr(at, line_end - at), nullptr, 16);
    // Only the zero-size chunk sets complete. The fault tests depend on complete staying false
    // when the connection drops before this chunk.
    if (size == 0) {
      out.complete = true;
      break;
    }
    // A chunk cut short is dropped rather than kept in part. It needs the size line's CRLF, the
    // payload and its CRLF: with line_end at 100 and size 26, data must hold at least 130 bytes.
    if (data.size() < line_end + 2 + size + 2) break;
    out.chunks.push_back(data.substr(line_end + 2, size));
    out.body += out.chunks.back();
    // The next size line begins after this payload's trailing CRLF.
    at = line_end + 2 + size + 2;
  }
  return out;
}

// A fresh stand-in whose approval ceiling is `autonomy`, set through its settings.
Running start_bridge(const std::string& autonomy, int step_ms = 0) {
  // The variables are set before start_ready, so the new process starts with them. The
  // background-run test passes 300 ms steps so that a run is still going while it is followed and
  // paused; every other test uses 0.
  ScopedEnvironment environment;
  environment.set("ALDREM_STANDIN_JOB_MS", "0");
  environment.set("ALDREM_STANDIN_AI_STEP_MS", std::to_string(step_ms));
  Running running = start_ready();
  // The autonomy change carries the revision just read from the effective settings as
  // expectedRevision.
  const std::string revision =
      data_of(get(running.port, "/api/ai/settings/effective")).value("revision", "");
  const json change = {{"maxAutonomy", autonomy}, {"expectedRevision", revision}};
  data_of(ask(
      running.port,
      Request{
          "PUT", "/api/ai/config/autonomy", {"Content-Type: application/json"}, change.dump()}));
  // Callers check HasFailure right after this returns, so any failure recorded while starting or
  // configuring stops the test early.
  return running;
}

// The clinic schema and one complete job of it; answers the dry run's table counts.
json prepare_population(int port) {
  // Selects the clinic-demo schema from the library so generation has tables to fill.
  data_of(post(port, "/api/corvane/library/clinic-demo/use", "{}"));
  // 20 rows as SQL with a fixed seed of 3.
  const json job = data_of(post(port, "/api/corvane/generate",
                                json{{"count", 20}, {"format", "sql"}, {"seed", 3}}.dump()));
  const std::string id = job.value("jobId", "");
  // Polls at most 500 times, 10 ms apart, roughly five seconds. If the job never completes the
  // loop just ends, and the later checks are the ones that fail.
  for (int i = 0; i < 500; ++i) {
    if (data_of(get(port, "/api/corvane/generate/" + id)).value("status", "") == "complete") break;
    std::this_thread::sleep_for(10ms);
  }
  // The dry run against kConnection returns tableRowCounts. Their absence yields an empty array,
  // and then an empty estimate list downstream.
  const json plan =
      data_of(post(port, "/api/corvane/seed/dry-run",
                   json{{"connectionString", kConnection}, {"provider", "postgres"}}.dump()));
  return plan.value("tableRowCounts", json::array());
}

// Turns dry-run counts into a seedTarget for agent requests. Each table gets idColumn "id" and
// rowEstimate equal to its counted rows, and totalRowEstimate is their sum: tables of 20 and 40
// rows give 60. Destructive replacement is never authorized here.
json seed_target(const json& counts) {
  json estimates = json::array();
  std::size_t total = 0;
  for (const auto& table : counts) {
    estimates.push_back(
        {{"tableName", table["tableName"]}, {"idColumn", "id"}, {"rowEstimate", table["rows"]}});
    // get<std::size_t> requires every "rows" value to be a non-negative number.
    total += table["rows"].get<std::size_t>();
  }
  return {{"summary", "postgres · db.internal/clinic"},
          {"fingerprint", "sch-0badf00d"},
          {"writeStrategy", "fk-ordered synthetic-prefix INSERT"},
          {"syntheticPrefix", "CORVANE_"},
          {"totalRowEstimate", total},
          {"destructiveReplacementAuthorized", false},
          {"connectionString", kConnection},
          {"provider", "postgres"},
          {"tableEstimates", estimates}};
}

// The smallest agent body, with no pins. Tests add seedTarget, approvedPlan or planOnly as they
// need.
json agent_request(const std::string& prompt) {
  return {{"product", "Corvane"}, {"prompt", prompt}, {"context", {{"pins", json::array()}}}};
}

std::vector<std::string> playbook_plan(int port) {
  const json data = data_of(get(port, "/api/ai/playbooks?product=corvane"));
  return data["playbooks"][0]["editablePlan"].get<std::vector<std::string>>();
}

// tool name → executionStatus of every call of every step.
std::multimap<std::string, std::string> executions(const json& steps) {
  // A multimap, because one tool may be called in several steps. find then returns one of the
  // entries for that name.
  std::multimap<std::string, std::string> out;
  for (const auto& step : steps) {
    for (const auto& call : step["toolCalls"]) {
      out.emplace(call["tool"].get<std::string>(), call["executionStatus"].get<std::string>());
    }
  }
  return out;
}

// Returns a sorted set, which within's std::includes needs.
std::set<std::string> keys_of(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// True when every key appears in allowed. Allowed keys may be absent, and an empty key set always
// passes.
bool within(const std::set<std::string>& keys, const std::set<std::string>& allowed) {
  return std::includes(allowed.begin(), allowed.end(), keys.begin(), keys.end());
}

// regex_match must cover the whole string: "sha256:" followed by exactly 64 lowercase hex digits.
const std::regex kArtifactId("sha256:[0-9a-f]{64}");
// A whole-second UTC time ending in Z, with no fractional seconds and no offset.
const std::regex kDateTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");

// Checks a result text against the strict structured form; answers its artifacts' codecs.
std::vector<std::string> check_structured(const std::string& text) {
  const json result = json::parse(text, nullptr, false);
  EXPECT_TRUE(result.is_object()) << text;
  if (!result.is_object()) return {};
  EXPECT_TRUE(
      within(keys_of(result), {"artifacts", "citations", "evidence", "inputBinding", "machine",
                               "safeSummary", "status", "unavailable", "verification"}))
      << text;
  for (const char* key :
       {"status", "safeSummary", "artifacts", "evidence", "citations", "verification"}) {
    EXPECT_TRUE(result.contains(key)) << key << " missing: " << text;
  }
  const std::set<std::string> statuses{"succeeded", "partial", "refused", "failed", "cancelled"};
  EXPECT_TRUE(statuses.count(result.value("status", ""))) << text;
  std::vector<std::string> codecs;
  std::set<std::string> ids;
  for (const auto& artifact : result["artifacts"]) {
    EXPECT_EQ(keys_of(artifact),
              (std::set<std::string>{"artifactFormatVersion", "artifactId", "artifactType",
                                     "byteLength", "codecId", "codecVersion", "createdAtUtc",
                                     "dataClass", "expiresAtUtc", "mediaType", "provenance"}))
        << artifact.dump();
    EXPECT_EQ(artifact["artifactFormatVersion"], 1);
    EXPECT_EQ(artifact["codecVersion"], 1);
    EXPECT_TRUE(std::regex_match(artifact.value("artifactId", ""), kArtifactId));
    EXPECT_TRUE(std::regex_match(artifact.value("createdAtUtc", ""), kDateTime));
    EXPECT_TRUE(std::regex_match(artifact.value("expiresAtUtc", ""), kDateTime));
    // A missing byteLength reads as 0 and so fails.
    EXPECT_GT(artifact.value("byteLength", 0), 0);
    const json& provenance = artifact["provenance"];
    EXPECT_TRUE(within(keys_of(provenance), {"capabilityId", "engineVersion", "inputArtifactIds",
                                             "modelId", "operationRef", "providerId", "runId"}))
        << provenance.dump();
    EXPECT_TRUE(provenance["inputArtifactIds"].is_array());
    // Ids are gathered before evidence is checked, so evidence may point at any artifact whatever
    // its position.
    ids.insert(artifact.value("artifactId", ""));
    codecs.push_back(artifact.value("codecId", ""));
  }
  for (const auto& entry : result["evidence"]) {
    EXPECT_EQ(keys_of(entry), (std::set<std::string>{"artifactId", "relationship"}));
    EXPECT_TRUE(ids.count(entry.value("artifactId", ""))) << text;
  }
  // The unavailable block is optional. When present, its code starts with an uppercase letter and
  // has at most 64 characters of uppercase letters, digits and underscores.
  if (result.contains("unavailable")) {
    EXPECT_EQ(keys_of(result["unavailable"]), (std::set<std::string>{"code", "reason", "remedy"}));
    EXPECT_TRUE(std::regex_match(result["unavailable"].value("code", ""),
                                 std::regex("[A-Z][A-Z0-9_]{0,63}")));
  }
  const json& verification = result["verification"];
  EXPECT_TRUE(
      within(keys_of(verification), {"evidenceArtifactIds", "status", "summary", "verifiedAtUtc"}))
      << text;
  // Every artifact id the verification cites must be one of this result's artifacts.
  for (const auto& id : verification["evidenceArtifactIds"]) EXPECT_TRUE(ids.count(id)) << text;
  return codecs;
}

TEST(StandinAiAssistant, ChatStreamsWordsAboutTheStateAndNamesThePinnedTable) {
  // A read-only ceiling is enough for chat. The prepared job and dry run give the answer something
  // to report.
  Running bridge = start_bridge("read-only");
  ASSERT_FALSE(testing::Test::HasFailure());
  prepare_population(bridge.port);
  const json pin{{"id", "p1"},
                 {"kind", "schema-table"},
                 {"summary", "Table encounters"},
                 {"fullPayload", {{"tableName", "encounters"}}}};
  // One user message, one pinned table, posture "ask".
  json request{{"messages", {{{"role", "user"}, {"content", "Which rows did the job make?"}}}},
               {"context", {{"pins", json::array({pin})}}},
               {"posture", "ask"}};
  const Streamed answer = stream(bridge.port, "POST", "/api/ai/chat-stream", request.dump());
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.content_type, "application/x-ndjson");
  EXPECT_EQ(answer.origin, "corvane://localhost");
  EXPECT_TRUE(answer.complete);
  const std::vector<json> events = answer.events();
  ASSERT_GT(events.size(), 5u);
  std::string text;
  // Every event except the last is a delta, and together they make up the answer text.
  for (std::size_t i = 0; i + 1 < events.size(); ++i) text += events[i].value("delta", "");
  // The closing event counts the deltas as tokens: 12 events means 11 deltas, so tokensUsed is 11.
  EXPECT_EQ(events.back(), (json{{"done", true}, {"tokensUsed", events.size() - 1}}));
  for (const std::string part :
       {"pinned table encounters", "patients, encounters", "The last complete job generated",
        "The last dry run (PostgreSQL"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }

  // The same question without pins must not speak of a pinned table.
  request["context"]["pins"] = json::array();
  const Streamed unpinned = stream(bridge.port, "POST", "/api/ai/chat-stream", request.dump());
  EXPECT_EQ(unpinned.body.find("pinned"), std::string::npos) << unpinned.body;

  // An empty message list is refused.
  expect_error(post(bridge.port, "/api/ai/chat-stream", R"({"messages": []})"), 400,
               "VALIDATION_ERROR");

  // A benchmark's long answer: the next chat answer only, as many pieces as asked.
  data_of(post(bridge.port, "/control/ai/next-stream", R"({"deltas": 500})"));
  // 500 deltas plus the done event make 501 events.
  EXPECT_EQ(stream(bridge.port, "POST", "/api/ai/chat-stream", request.dump()).events().size(),
            501u);
  // The next chat is back to normal length. request still has no pins, so it must match the
  // unpinned answer's event count.
  EXPECT_EQ(stream(bridge.port, "POST", "/api/ai/chat-stream", request.dump()).events().size(),
            unpinned.events().size());
  // Zero deltas is out of range.
  expect_error(post(bridge.port, "/control/ai/next-stream", R"({"deltas": 0})"), 400,
               "VALIDATION_ERROR");
}

TEST(StandinAiAssistant, TheApprovalCeilingDecidesWhichToolsRun) {
  // One expectation per ceiling and approval. status is the agent's overall result, "Success"
  // unless a case says otherwise.
  struct Case {
    std::string autonomy;
    bool approved;
    std::string seed_status;    // of the write
    std::string read_status;    // of inspect_schema
    bool estimate_off = false;  // the disclosed estimates differ from what the seed writes
    std::string status = "Success";
  };
  // Advisory refuses both tools. Read-only runs inspect_schema but never the seed. Approved-writes
  // runs the seed only with an approved plan. The last case seeds with a false estimate and
  // expects VerificationFailed even though the write succeeded.
  const std::vector<Case> cases{
      {"advisory", false, "Refused", "Refused"},
      {"advisory", true, "Refused", "Refused"},
      {"read-only", false, "Refused", "Succeeded"},
      {"read-only", true, "Refused", "Succeeded"},
      {"approved-writes", false, "Refused", "Succeeded"},
      {"approved-writes", true, "Succeeded", "Succeeded"},
      {"approved-writes", true, "Succeeded", "Succeeded", true, "VerificationFailed"},
  };
  std::string autonomy;
  Running bridge;
  json target;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.autonomy + (c.approved ? " with" : " without") + " an approved plan");
    // Cases are grouped by ceiling, so one process serves each group. Assigning bridge replaces
    // the previous Running.
    if (c.autonomy != autonomy) {
      bridge = start_bridge(autonomy = c.autonomy);
      ASSERT_FALSE(testing::Test::HasFailure());
      // The population is prepared again on each new process, because the target's counts come
      // from that process's dry run.
      target = seed_target(prepare_population(bridge.port));
    }
    json request = agent_request("Seed the configured target");
    request["seedTarget"] = target;
    // The first table's estimate becomes 1, so what is disclosed differs from the rows the seed
    // writes.
    if (c.estimate_off) request["seedTarget"]["tableEstimates"][0]["rowEstimate"] = 1;
    if (c.approved) request["approvedPlan"] = playbook_plan(bridge.port);
    const json data = data_of(post(bridge.port, "/api/ai/agent", request.dump()));
    const auto calls = executions(data["steps"]);
    // Exactly one seed call must exist before the find below reads its status.
    ASSERT_EQ(calls.count("seed_target"), 1u) << data.dump();
    EXPECT_EQ(calls.find("seed_target")->second, c.seed_status);
    EXPECT_EQ(calls.find("inspect_schema")->second, c.read_status);
    EXPECT_EQ(data.value("status", ""), c.status) << data.dump();

    std::set<std::string> codecs;
    for (const auto& step : data["steps"]) {
      for (const auto& call : step["toolCalls"]) {
        // arguments is JSON text and must parse to an object. Every result, refused ones included,
        // must pass the structured check.
        EXPECT_TRUE(json::parse(call.value("arguments", ""), nullptr, false).is_object());
        for (auto& codec : check_structured(call.value("result", ""))) codecs.insert(codec);
      }
    }
    // After a successful seed, the codecs across all tool results are exactly these five, no more
    // and no fewer.
    if (c.seed_status == "Succeeded") {
      EXPECT_EQ(codecs, (std::set<std::string>{"diff", "evidence-pack", "migration-plan",
                                               "scorecard", "validation"}));
    }
  }
}

TEST(StandinAiAssistant, PlansStreamAndRunsStopAtTheStepBound) {
  Running bridge = start_bridge("read-only");
  ASSERT_FALSE(testing::Test::HasFailure());
  json request = agent_request("Seed the target");
  // planOnly streams one numbered delta per plan step and then done, so a three-step plan gives 4
  // events.
  request["planOnly"] = true;
  const std::vector<json> plan =
      stream(bridge.port, "POST", "/api/ai/agent-stream", request.dump()).events();
  ASSERT_EQ(plan.size(), 4u);
  const json done = plan.back();
  EXPECT_EQ(done.value("done", false), true);
  ASSERT_EQ(done["plan"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // Each delta is the step number, ". ", the step text and a newline, e.g. "1. <first step>\n".
    EXPECT_EQ(plan[i]["delta"],
              std::to_string(i + 1) + ". " + done["plan"][i].get<std::string>() + "\n");
  }
  // The non-streamed agent must return the same plan.
  EXPECT_EQ(data_of(post(bridge.port, "/api/ai/agent", request.dump()))["plan"], done["plan"]);

  request.erase("planOnly");
  // Seven steps exceed the step bound, so the run stops after 5 step events and the done event. It
  // still carries a final answer.
  request["approvedPlan"] = std::vector<std::string>(7, "Inspect the schema");
  const std::vector<json> run =
      stream(bridge.port, "POST", "/api/ai/agent-stream", request.dump()).events();
  ASSERT_EQ(run.size(), 6u);  // the default bound of 5 steps, then done
  for (std::size_t i = 0; i < 5; ++i) EXPECT_TRUE(run[i].contains("step"));
  EXPECT_EQ(run.back().value("status", ""), "MaxIterations");
  EXPECT_FALSE(run.back().value("finalAnswer", "").empty());
}

TEST(StandinAiAssistant, AStreamFaultAppliesOnceToTheNextAnswer) {
  Running bridge = start_bridge("read-only");
  ASSERT_FALSE(testing::Test::HasFailure());
  // Only the schema is selected here; no job is run for these answers.
  data_of(post(bridge.port, "/api/corvane/library/clinic-demo/use", "{}"));
  const std::string chat =
      json{{"messages", {{{"role", "user"}, {"content", "keys?"}}}}, {"posture", "ask"}}.dump();
  const std::string agent = agent_request("Inspect the schema").dump();
  struct Case {
    std::string fault;
    std::string path;
    std::string body;
    std::function<void(const Streamed&)> check;
  };
  // Checks that the last line parses to an object with done set to true.
  const auto last_is_done = [](const Streamed& s) {
    return !s.lines().empty() && json::parse(s.lines().back(), nullptr, false).value("done", false);
  };
  // Some chunk ends inside a multi-byte character, and so inside a line.
  const auto split_inside_a_character = [&](const Streamed& s) {
    const bool split = std::any_of(s.chunks.begin(), s.chunks.end(), [](const auto& c) {
      // A byte of 0xC0 or above is a UTF-8 lead byte. A chunk that ends on one has cut a
      // multi-byte character in two.
      return static_cast<unsigned char>(c.back()) >= 0xC0;
    });
    EXPECT_TRUE(split);
    // Once the chunks are joined, every line must still parse, because the split happens only in
    // the transport.
    s.events();
    EXPECT_TRUE(last_is_done(s));
  };
  // fail-before-step drops the connection before any body. fail-after-step sends one event and
  // drops. no-done closes properly but without done. bad-line breaks the second line and carries
  // on to done. error-object ends with a done event that carries a code and a message.
  const std::vector<Case> cases{
      {"fail-before-step", "/api/ai/agent-stream", agent,
       [](const Streamed& s) {
         EXPECT_FALSE(s.complete);
         EXPECT_EQ(s.body, "");
       }},
      {"fail-after-step", "/api/ai/agent-stream", agent,
       [](const Streamed& s) {
         EXPECT_FALSE(s.complete);
         ASSERT_EQ(s.events().size(), 1u);
         EXPECT_TRUE(s.events()[0].contains("step"));
       }},
      {"fail-after-step", "/api/ai/chat-stream", chat,
       [](const Streamed& s) {
         EXPECT_FALSE(s.complete);
         ASSERT_EQ(s.events().size(), 1u);
         EXPECT_TRUE(s.events()[0].contains("delta"));
       }},
      {"no-done", "/api/ai/chat-stream", chat,
       [&](const Streamed& s) {
         EXPECT_TRUE(s.complete);
         EXPECT_GT(s.events().size(), 1u);
         EXPECT_FALSE(last_is_done(s)) << s.body;
       }},
      {"bad-line", "/api/ai/agent-stream", agent,
       [&](const Streamed& s) {
         const auto lines = s.lines();
         ASSERT_GT(lines.size(), 2u);
         EXPECT_TRUE(json::parse(lines[0], nullptr, false).is_object());
         EXPECT_TRUE(json::parse(lines[1], nullptr, false).is_discarded()) << lines[1];
         EXPECT_TRUE(last_is_done(s));
       }},
      {"split", "/api/ai/chat-stream", chat, split_inside_a_character},
      {"split", "/api/ai/agent-stream", agent, split_inside_a_character},
      {"error-object", "/api/ai/agent-stream", agent,
       [](const Streamed& s) {
         EXPECT_TRUE(s.complete);
         const json last = s.events().back();
         EXPECT_EQ(last.value("done", false), true);
         EXPECT_EQ(keys_of(last["error"]), (std::set<std::string>{"code", "message"}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault + " on " + c.path);
    // The fault is armed through the control route. Only the very next answer may show it, and the
    // identical request after it must arrive whole and end in done.
    data_of(post(bridge.port, "/control/ai/next-stream", json{{"fault", c.fault}}.dump()));
    c.check(stream(bridge.port, "POST", c.path, c.body));
    const Streamed next = stream(bridge.port, "POST", c.path, c.body);
    EXPECT_TRUE(next.complete);
    EXPECT_TRUE(last_is_done(next)) << "the fault applied twice: " << next.body;
    // Every line of the recovered answer must parse.
    next.events();
  }
  // An unknown fault name is refused.
  expect_error(post(bridge.port, "/control/ai/next-stream", R"({"fault": "slow"})"), 400,
               "VALIDATION_ERROR");
}

json run_record(int port, const std::string& id) {
  return data_of(get(port, "/api/ai/agent-runs/" + id));
}

TEST(StandinAiAssistant, ABackgroundRunIsFollowedPausedResumedAndForgotten) {
  // 300 ms per step keeps the run alive long enough to follow it, pause it and resume it.
  Running bridge = start_bridge("read-only", 300);
  ASSERT_FALSE(testing::Test::HasFailure());
  data_of(post(bridge.port, "/api/corvane/library/clinic-demo/use", "{}"));
  const std::string request = agent_request("Inspect the schema").dump();
  const std::string id =
      data_of(post(bridge.port, "/api/ai/agent-runs", request)).value("runId", "");
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(run_record(bridge.port, id).value("state", ""), "Running");
  // While one run is live a second start is refused with 409. The message states the limit of 1.
  const std::string refused =
      expect_error(post(bridge.port, "/api/ai/agent-runs", request), 409, "TOO_MANY_RUNS");
  EXPECT_NE(refused.find("At most 1"), std::string::npos) << refused;

  // A stream open at the pause ends without done, after the live steps so far; no step is
  // added while the run waits.
  Streamed cut;
  std::thread follower(
      [&] { cut = stream(bridge.port, "GET", "/api/ai/agent-runs/" + id + "/stream"); });
  // 420 ms against 300 ms steps leaves room for at least one step before the pause, which the
  // check below relies on.
  std::this_thread::sleep_for(420ms);
  const json paused = data_of(post(bridge.port, "/control/ai/runs/" + id + "/pause", "{}"));
  follower.join();
  EXPECT_EQ(paused.value("state", ""), "Paused");
  EXPECT_TRUE(cut.complete);
  const std::vector<json> live = cut.events();
  // The cut stream held exactly the steps the paused record lists.
  EXPECT_EQ(live.size(), paused["steps"].size());
  EXPECT_GE(live.size(), 1u) << "no step before the pause; pacing is off";
  for (const auto& event : live) EXPECT_TRUE(event.contains("step")) << event.dump();
  // Waiting longer than one step, with the record unchanged, shows the run did not advance while
  // paused.
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(run_record(bridge.port, id), paused);

  // Resuming goes through the API route, while pausing used the control route.
  const json resumed = data_of(post(bridge.port, "/api/ai/agent-runs/" + id + "/resume", "{}"));
  EXPECT_EQ(resumed.value("state", ""), "Running");
  const std::vector<json> events =
      stream(bridge.port, "GET", "/api/ai/agent-runs/" + id + "/stream").events();
  // The stream after resuming carries two steps and a final event. The ended record lists those
  // same two steps, so this stream includes the steps from before the pause.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].value("status", ""), "Success") << events[2].dump();
  const json ended = run_record(bridge.port, id);
  EXPECT_EQ(ended.value("state", ""), "Success");
  EXPECT_EQ(ended["steps"], json::array({events[0]["step"], events[1]["step"]}));
  // The two sides use different defaults, so a finalAnswer missing from both cannot pass as equal
  // empty strings.
  EXPECT_EQ(ended.value("finalAnswer", ""), events[2].value("finalAnswer", "-"));

  // Once forgotten, the record, its stream, resume and a second forget all answer 404.
  data_of(post(bridge.port, "/control/ai/runs/" + id + "/forget", "{}"));
  expect_error(get(bridge.port, "/api/ai/agent-runs/" + id), 404, "NOT_FOUND");
  expect_error(get(bridge.port, "/api/ai/agent-runs/" + id + "/stream"), 404, "NOT_FOUND");
  expect_error(post(bridge.port, "/api/ai/agent-runs/" + id + "/resume", "{}"), 404, "NOT_FOUND");
  expect_error(post(bridge.port, "/control/ai/runs/" + id + "/forget", "{}"), 404, "NOT_FOUND");

  // Stop-all ends the open run and counts it; a second call finds none.
  const std::string next =
      data_of(post(bridge.port, "/api/ai/agent-runs", request)).value("runId", "");
  // The first stop-all ends the one live run. The second finds nothing to stop.
  EXPECT_EQ(data_of(post(bridge.port, "/api/ai/agent-runs/stop-all", "{}")),
            (json{{"stoppedRuns", 1}}));
  EXPECT_EQ(data_of(post(bridge.port, "/api/ai/agent-runs/stop-all", "{}")),
            (json{{"stoppedRuns", 0}}));
  const json stopped = run_record(bridge.port, next);
  // A stopped run ends in state Error with a non-empty error text.
  EXPECT_EQ(stopped.value("state", ""), "Error");
  EXPECT_FALSE(stopped.value("error", "").empty());
}

TEST(StandinAiAssistant, RunIdsAreOnePercentDecodedPathSegment) {
  Running bridge = start_bridge("read-only");
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const std::string suffix : {"", "/stream"}) {
    // %2F and %3F decode to "/" and "?", so "a%2Fb%3Fc" is the single run id "a/b?c". The error
    // quotes it decoded, both with and without /stream.
    EXPECT_EQ(
        expect_error(get(bridge.port, "/api/ai/agent-runs/a%2Fb%3Fc" + suffix), 404, "NOT_FOUND"),
        "No background run \"a/b?c\"");
  }
  EXPECT_EQ(
      expect_error(post(bridge.port, "/control/ai/runs/a%2Fb%3Fc/pause", "{}"), 404, "NOT_FOUND"),
      "No background run \"a/b?c\"");
  // Unencoded, the "/" makes another path that no route serves.
  EXPECT_EQ(expect_error(get(bridge.port, "/api/ai/agent-runs/a/b"), 404, "NOT_FOUND"),
            "No route for GET /api/ai/agent-runs/a/b");
}

TEST(StandinAiAssistant, TheCopilotReadsConfigPlaybooksAndModels) {
  // Under the advisory ceiling, config reports tools and agent mode as off.
  Running bridge = start_bridge("advisory");
  ASSERT_FALSE(testing::Test::HasFailure());
  const json config = data_of(get(bridge.port, "/api/ai/config?product=Corvane"));
  EXPECT_EQ(keys_of(config["agentCapability"]),
            (std::set<std::string>{"capable", "degraded", "probeRequired", "reason"}));
  EXPECT_EQ(config["agentMode"]["toolsAllowed"], false);
  EXPECT_EQ(config["agentMode"]["agentModeAvailable"], false);
  // The active provider must be one of the listed providers.
  EXPECT_TRUE(config["providers"].contains(config.value("activeProvider", "")));

  const json playbooks =
      data_of(get(bridge.port, "/api/ai/playbooks?product=corvane"))["playbooks"];
  ASSERT_EQ(playbooks.size(), 1u);
  const json& playbook = playbooks[0];
  EXPECT_EQ(playbook.value("id", ""), "corvane.playbook.seed-test-environment");
  EXPECT_NE(std::find(playbook["supportedExecutionBands"].begin(),
                      playbook["supportedExecutionBands"].end(), "C0"),
            playbook["supportedExecutionBands"].end());
  // editablePlan has one entry per playbook step.
  EXPECT_EQ(playbook["editablePlan"].size(), playbook["steps"].size());
  std::map<std::string, json> steps;
  std::size_t optional = 0;
  for (const auto& step : playbook["steps"]) {
    EXPECT_EQ(keys_of(step), (std::set<std::string>{"checkpoint", "effect", "engineOnlyDegradation",
                                                    "id", "optional", "requiresApproval",
                                                    "requiresVerification", "title", "tool"}));
    steps[step.value("id", "")] = step;
    // Counts optional steps. Exactly one is expected.
    optional += step.value("optional", false) ? 1 : 0;
  }
  EXPECT_TRUE(steps.count("fingerprint"));
  EXPECT_EQ(steps["seed"].value("effect", ""), "external-write");
  EXPECT_EQ(optional, 1u);

  EXPECT_EQ(data_of(get(bridge.port, "/api/ai/models/status")),
            (json{{"ollamaAvailable", true}, {"pulledTags", json::array({"qwen3:4b"})}}));

  // The test control's states.
  data_of(post(bridge.port, "/control/ai/catalog",
               R"({"capable": false, "agentMode": true, "playbooks": "no-c0", "models": "none"})"));
  const json changed = data_of(get(bridge.port, "/api/ai/config?product=Corvane"));
  EXPECT_EQ(changed["agentCapability"]["capable"], false);
  EXPECT_EQ(changed["agentMode"]["agentModeAvailable"], true);
  const json bands = data_of(get(
      bridge.port, "/api/ai/playbooks?product=corvane"))["playbooks"][0]["supportedExecutionBands"];
  EXPECT_EQ(std::find(bands.begin(), bands.end(), "C0"), bands.end());
  EXPECT_EQ(data_of(get(bridge.port, "/api/ai/models/status")),
            (json{{"ollamaAvailable", false}, {"pulledTags", json::array()}}));
  // With agentMode null, availability reads false again. playbooks "none" empties the list, and
  // models "fail" makes model status answer 503.
  data_of(post(bridge.port, "/control/ai/catalog",
               R"({"agentMode": null, "playbooks": "none", "models": "fail"})"));
  EXPECT_EQ(data_of(get(bridge.port,
                        "/api/ai/config?product=Corvane"))["agentMode"]["agentModeAvailable"],
            false);
  EXPECT_EQ(data_of(get(bridge.port, "/api/ai/playbooks?product=corvane"))["playbooks"],
            json::array());
  expect_error(get(bridge.port, "/api/ai/models/status"), 503, "UNAVAILABLE");
  data_of(post(bridge.port, "/control/ai/catalog", R"({"playbooks": "fail"})"));
  expect_error(get(bridge.port, "/api/ai/playbooks?product=corvane"), 503, "UNAVAILABLE");
  // "some" is not an accepted models state.
  expect_error(post(bridge.port, "/control/ai/catalog", R"({"models": "some"})"), 400,
               "VALIDATION_ERROR");
}

TEST(StandinAiAssistant, NoConnectionStringInAnyAnswerOrLog) {
  // approved-writes lets the seed run, so seed results appear in every agent answer checked below.
  Running bridge = start_bridge("approved-writes");
  ASSERT_FALSE(testing::Test::HasFailure());
  const json target = seed_target(prepare_population(bridge.port));
  // The connection string, and with it the password, appears in the prompt, the seed target, a pin
  // and the chat message.
  json request = agent_request("Seed the target at " + kConnection);
  request["seedTarget"] = target;
  request["approvedPlan"] = playbook_plan(bridge.port);
  request["context"]["pins"] = json::array({{{"id", "p"},
                                             {"kind", "seed-target"},
                                             {"summary", "target"},
                                             {"fullPayload", kConnection}}});
  const json chat{{"messages", {{{"role", "user"}, {"content", "Is " + kConnection + " ok?"}}}},
                  {"context", request["context"]},
                  {"posture", "explain"}};
  // An empty optional becomes an empty body, which then fails the expected-text check instead of
  // crashing.
  std::vector<std::string> bodies{
      stream(bridge.port, "POST", "/api/ai/chat-stream", chat.dump()).body,
      stream(bridge.port, "POST", "/api/ai/agent-stream", request.dump()).body,
      post(bridge.port, "/api/ai/agent", request.dump()).value_or(Answer{}).body,
  };
  const std::string id =
      data_of(post(bridge.port, "/api/ai/agent-runs", request.dump())).value("runId", "");
  // This stream blocks until the background run ends. The record read after it then holds the
  // whole run.
  bodies.push_back(stream(bridge.port, "GET", "/api/ai/agent-runs/" + id + "/stream").body);
  bodies.push_back(get(bridge.port, "/api/ai/agent-runs/" + id).value_or(Answer{}).body);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const std::string& body = bodies[i];
    // The chat answer ends; every agent answer ran the approved seed.
    const std::string expected = i == 0 ? "{\"done\":true" : "Recorded a seed";
    EXPECT_NE(body.find(expected), std::string::npos) << body.substr(0, 300);
    EXPECT_EQ(body.find(kSecret), std::string::npos) << body;
    // The summary's "db.internal/clinic" may appear, but never that host followed by ";".
    EXPECT_EQ(body.find("db.internal;"), std::string::npos) << body;
  }
  // Waiting for the exit before reading the output makes sure the log is complete.
  bridge.standin->signal(SIGTERM);
  EXPECT_TRUE(bridge.standin->exited_within(5s));
  const std::string log = bridge.standin->output() + bridge.standin->errors();
  EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  // The log must contain the request line, which shows it was written and is not just empty.
  EXPECT_NE(log.find("POST /api/ai/agent-stream\n"), std::string::npos) << log;
}

}  // namespace
