// The stand-in Bridge as a real process on a free loopback port: envelopes, CORS, request log
// and stopping by signal. Requests are written by hand so that every byte sent is chosen here.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.hpp"

namespace {

using namespace corvane_desktop::test_support;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Each of the three targets is tried on IPv4 loopback, and on IPv6 loopback when
// ipv6_loopback_available allows it. The target with a query shows that a query string does not
// change routing. Every answer must be 200 JSON with success true, no error key, and a data object
// holding status "ok", mode "sidecar" and a string version.
TEST(StandinBridge, HealthEndpointsAnswerTheSuccessEnvelopeOnBothLoopbacks) {
  Running bridge = start_ready();
  // Any failure recorded while starting ends the test here, before the port is used.
  ASSERT_FALSE(testing::Test::HasFailure());
  std::vector<std::string> hosts{"127.0.0.1"};
  if (ipv6_loopback_available()) hosts.push_back("::1");
  for (const auto& host : hosts) {
    for (const std::string target : {"/api/health", "/api/ai/health", "/api/health?probe=1"}) {
      SCOPED_TRACE(host + " " + target);
      // The third argument picks which loopback address the raw request is sent to.
      auto answer = ask(bridge.port, request_text(Request{"GET", target, {}, {}}), host);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->header("content-type"), "application/json");
      const auto body = parse_body(*answer);
      ASSERT_TRUE(body.is_object()) << answer->body;
      // The default of false makes a missing success key fail instead of passing.
      EXPECT_EQ(body.value("success", false), true);
      EXPECT_FALSE(body.contains("error")) << answer->body;
      ASSERT_TRUE(body.contains("data") && body["data"].is_object()) << answer->body;
      EXPECT_EQ(body["data"].value("status", ""), "ok");
      EXPECT_EQ(body["data"].value("mode", ""), "sidecar");
      EXPECT_TRUE(body["data"].contains("version") && body["data"]["version"].is_string());
    }
  }
}

// Each case pairs a raw request with its expected status, error code and Allow header. Because
// header() yields an optional that is compared directly, nullopt means the answer must carry no
// Allow header at all.
TEST(StandinBridge, FailuresAnswerTheErrorEnvelope) {
  struct Case {
    std::string request;  // the raw request
    int status;
    const char* code;
    std::optional<std::string> allow;
  };
  // Builds a well-formed request with no extra headers and no body, for the cases that only vary
  // method and target.
  const auto text = [](std::string method, std::string target) {
    return request_text(Request{std::move(method), std::move(target), {}, {}});
  };
  // The config path exists but accepts only GET and HEAD, so DELETE there gives 405, while the
  // same method on an unknown path under /api/corvane gives 404. "garbage" has no valid request
  // line, and the 10000-byte path is over the URI limit.
  const Case cases[] = {
      {text("GET", "/api/unknown"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/api/healthz"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/x/api/health"), 404, "NOT_FOUND", std::nullopt},
      {text("DELETE", "/api/corvane/nowhere/x?name=y"), 404, "NOT_FOUND", std::nullopt},
      {text("DELETE", "/api/corvane/config/x?name=y"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {text("POST", "/api/health"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {text("PUT", "/api/ai/health?x=1"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {text("TRACE", "/api/health"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {"garbage\r\n\r\n", 400, "BAD_REQUEST", std::nullopt},
      {text("GET", "/" + std::string(10000, 'a')), 414, "URI_TOO_LONG", std::nullopt},
      // bytes that are not UTF-8 in the path still give a JSON body
      {text("GET", "/api/\xff\xfe"), 404, "NOT_FOUND", std::nullopt},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    // The trace shows only the request line, cut at the first CR and then to 60 characters, so the
    // 10000-byte target does not flood the output.
    SCOPED_TRACE(c.request.substr(0, c.request.find('\r')).substr(0, 60));
    auto answer = ask(bridge.port, c.request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->header("content-type"), "application/json");
    EXPECT_EQ(answer->header("allow"), c.allow);
    const auto body = parse_body(*answer);
    ASSERT_TRUE(body.is_object()) << answer->body;
    // The default of true makes a missing success key fail.
    EXPECT_EQ(body.value("success", true), false);
    EXPECT_FALSE(body.contains("data")) << answer->body;
    ASSERT_TRUE(body.contains("error") && body["error"].is_object()) << answer->body;
    EXPECT_EQ(body["error"].value("code", ""), c.code);
    ASSERT_TRUE(body["error"].contains("message") && body["error"]["message"].is_string());
    EXPECT_FALSE(body["error"]["message"].get<std::string>().empty());
  }
}

// Origins must match exactly: scheme, host, port, letter case and a trailing slash all count, so
// only two of the ten cases are allowed. The literal "null" origin and a missing Origin header are
// both refused.
TEST(StandinBridge, SendsCorsHeadersOnlyForTheProgramsOrigins) {
  struct Case {
    std::optional<std::string> origin;
    bool allowed;
  };
  const Case cases[] = {
      {"corvane://localhost", true},
      {"http://localhost:3103", true},
      {"http://localhost:3104", false},
      {"http://127.0.0.1:3103", false},
      {"https://localhost:3103", false},
      {"http://localhost:3103/", false},
      {"corvane://localhost.example", false},
      {"CORVANE://LOCALHOST", false},
      {"null", false},
      {std::nullopt, false},
  };
  // A refused origin must get none of these on a preflight, not even a partial set.
  const char* cors_headers[] = {"access-control-allow-origin", "access-control-allow-methods",
                                "access-control-allow-headers", "access-control-max-age"};
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.value_or("(no Origin)"));
    // Stays empty in the nullopt case, so those requests are sent with no Origin header.
    std::vector<std::string> origin;
    if (c.origin) origin.push_back("Origin: " + *c.origin);

    std::vector<std::string> preflight_headers = origin;
    preflight_headers.push_back("Access-Control-Request-Method: POST");
    preflight_headers.push_back("Access-Control-Request-Headers: content-type,x-request-id");
    // A preflight to the connect endpoint asking for POST with two custom request headers.
    auto preflight =
        ask(bridge.port, Request{"OPTIONS", "/api/corvane/connect", preflight_headers, {}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    if (c.allowed) {
      // A count of exactly one rules out a duplicated allow-origin header.
      EXPECT_EQ(preflight->header_count("access-control-allow-origin"), 1u);
      EXPECT_EQ(preflight->header("access-control-allow-origin"), c.origin);
      EXPECT_EQ(preflight->header("vary"), "Origin");
      EXPECT_NE(preflight->header("access-control-allow-methods").value_or("").find("POST"),
                std::string::npos);
      // The requested headers must come back exactly as sent: lowercase, comma-joined, no spaces.
      EXPECT_EQ(preflight->header("access-control-allow-headers"), "content-type,x-request-id");
      EXPECT_TRUE(preflight->header("access-control-max-age"));
    } else {
      for (const char* name : cors_headers) EXPECT_FALSE(preflight->header(name)) << name;
    }

    // Plain answers, error envelopes included, so the front end can read them.
    for (const std::string target : {"/api/health", "/api/unknown"}) {
      SCOPED_TRACE(target);
      // The same origin headers go on a success target and an unknown one, because error envelopes
      // also need CORS for the front end to read them.
      auto answer = ask(bridge.port, Request{"GET", target, origin, {}});
      ASSERT_TRUE(answer);
      if (c.allowed) {
        EXPECT_EQ(answer->header_count("access-control-allow-origin"), 1u);
        EXPECT_EQ(answer->header("access-control-allow-origin"), c.origin);
        EXPECT_EQ(answer->header("vary"), "Origin");
      } else {
        EXPECT_FALSE(answer->header("access-control-allow-origin"));
      }
    }
  }
}

// getline splits on '\n' only, so a trailing '\r' stays in the line; a last line with no newline
// is still kept, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Only a whole-line match counts, so a line with extra text after the path does not satisfy it.
bool has_line(const std::string& text, const std::string& wanted) {
  for (const auto& line : lines_of(text)) {
    if (line == wanted) return true;
  }
  return false;
}

// Each request hides a marked secret in its query, a header, a cookie or the body, next to the
// exact log line expected for it.
TEST(StandinBridge, LogsMethodAndPathButNoQueryHeadersOrBody) {
  struct Case {
    Request request;
    std::string line;
  };
  // In the last case ESC must be logged as %1B and CR as %0D, while the printable bytes around
  // them stay as they are.
  const Case cases[] = {
      {{"GET", "/api/health?token=tok-query-1", {"Authorization: Bearer tok-header-2"}, {}},
       "GET /api/health"},
      {{"POST",
        "/api/corvane/connect?debug=1",
        {"Content-Type: application/json"},
        R"({"provider":"postgres","connectionString":"Host=db;Password=pw-body-3"})"},
       "POST /api/corvane/connect"},
      {{"DELETE",
        "/api/corvane/seed/cleanup?connectionString=Host%3Dx%3BPassword%3Dpw-query-4&provider=p",
        {},
        {}},
       "DELETE /api/corvane/seed/cleanup"},
      {{"OPTIONS", "/api/health", {"Origin: corvane://localhost", "Cookie: session=cookie-5"}, {}},
       "OPTIONS /api/health"},
      {{"GET", "/api/corvane/config/a%20b?x=y", {}, {}}, "GET /api/corvane/config/a%20b"},
      // a control byte in the path cannot break the line or reach a terminal raw
      {{"GET", "/api/x\x1b[2J\rfake", {}, {}}, "GET /api/x%1B[2J%0Dfake"},
  };
  // Query keys such as token=, debug and connectionString are listed too, so even parameter names
  // must stay out of both output streams.
  const char* secrets[] = {"tok-query-1", "tok-header-2", "pw-body-3", "pw-query-4",
                           "cookie-5",    "token=",       "debug",     "connectionString"};

  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  // Every request must be answered before the log is examined.
  for (const auto& c : cases) ASSERT_TRUE(ask(bridge.port, c.request)) << c.line;

  // A line is written once its answer is out; wait for all of them before stopping.
  const auto deadline = Clock::now() + 5s;
  // Rereads the whole output on every pass. The loop polls every 10ms until the 5s deadline, then
  // carries on either way so the checks below report what is missing.
  auto all_logged = [&] {
    const std::string output = bridge.standin->output();
    for (const auto& c : cases) {
      if (!has_line(output, c.line)) return false;
    }
    return true;
  };
  while (!all_logged() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // Stopping the process and waiting for its exit makes both streams complete before they are
  // searched.
  bridge.standin->signal(SIGTERM);
  ASSERT_TRUE(bridge.standin->exited_within(5s));

  const std::string output = bridge.standin->output();
  // Secrets are searched in the error stream as well as the normal output.
  const std::string everything = output + bridge.standin->errors();
  for (const auto& c : cases) EXPECT_TRUE(has_line(output, c.line)) << c.line << "\n" << output;
  for (const char* secret : secrets) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << "\n" << everything;
  }
  // No '?' in any line means no query fragment was logged, and no '\r' means the CR from the last
  // case was escaped.
  for (const auto& line : lines_of(output)) {
    EXPECT_EQ(line.find('?'), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
}

TEST(StandinBridge, StopSignalsEndItWithExitCodeZeroDespiteOpenConnections) {
  // Each signal gets a fresh process, since the first one is stopped by the signal.
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    Running bridge = start_ready();
    ASSERT_FALSE(testing::Test::HasFailure());

    // An idle keep-alive connection and one whose request head is still incomplete would each
    // hold a worker for seconds.
    Fd idle = connect_to("127.0.0.1", bridge.port);
    // The answer must not say Connection: close, so the socket stays open as an idle keep-alive
    // connection.
    ASSERT_TRUE(send_all(idle.get(), request_text(Request{"GET", "/api/health", {}, {}}, true)));
    auto answer = read_answer(idle.get());
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->header("connection") == "close");
    Fd partial = connect_to("127.0.0.1", bridge.port);
    // This request head lacks its closing blank line, so the server is still waiting for the rest
    // of it.
    ASSERT_TRUE(send_all(partial.get(), "GET /api/health HTTP/1.1\r\nHost: localhost\r\n"));

    bridge.standin->signal(number);
    // Not a speed measure: keep-alive workers would hold the process for 5 seconds.
    const auto status = bridge.standin->exited_within(2s);
    ASSERT_TRUE(status) << "still running";
    // WIFEXITED is false if the process was killed by a signal, so it must end through a normal
    // exit with status 0.
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

// A port already in use must end the second process with exit code 1; an invalid
// ALDREM_BRIDGE_PORT value must end it with exit code 2.
TEST(StandinBridge, RefusesATakenPortAndAnInvalidPort) {
  Running first = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  // A second Bridge on the same port must not share it with the first.
  auto second = Standin::spawn(std::to_string(first.port));
  ASSERT_TRUE(second && second->running());
  auto status = second->exited_within(5s);
  ASSERT_TRUE(status) << "second stand-in is still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  // The error text must name the port that was taken.
  EXPECT_NE(second->errors().find(std::to_string(first.port)), std::string::npos);
  // The first process must still answer after the second one's failed attempt.
  auto answer = ask(first.port, Request{"GET", "/api/health", {}, {}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  // Zero, a value above 65535, letters, the letter o in place of a zero, a negative value, and
  // leading or trailing spaces must all be refused, so no trimming or partial parse is accepted.
  for (const std::string value : {"0", "65536", "abc", "51o2", "-1", " 5102", "5102 "}) {
    SCOPED_TRACE("ALDREM_BRIDGE_PORT=\"" + value + "\"");
    auto standin = Standin::spawn(value);
    ASSERT_TRUE(standin && standin->running());
    status = standin->exited_within(5s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    // The error stream must name the variable so the cause is plain.
    EXPECT_NE(standin->errors().find("ALDREM_BRIDGE_PORT"), std::string::npos);
  }
}

}  // namespace
