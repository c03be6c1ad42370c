/*
 * Tests invoke_handler, which routes an Invocation's command name to its body on a FakeApp and
 * answers through the Invocation's reply. It also tests the runtime that runs task commands.
 * invoke builds each Invocation around a captured reply whose future reports both the answer and
 * the thread that gave it. The tests check whether a name was handled, the answer as compact JSON
 * or error text, and whether it came at once on the calling thread or later from a worker. The
 * Runtime tests check that spawned tasks all run at the same time, that idle workers end and that
 * timers fire in time order unless cancelled.
 */
#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <variant>

#include "bridge/bridge_state.hpp"
#include "fake_app.hpp"
#include "platform/opener.hpp"
#include "runtime/runtime.hpp"
#include "test_env.hpp"

namespace corvane_desktop::commands {
namespace {

using nlohmann::json;
using test_support::CapturedAnswer;
using test_support::FakeApp;

class Dispatcher : public ::testing::Test {
 protected:
  // One call's outcome: whether invoke_handler took the name, plus the future that receives its
  // reply.
  struct Call {
    bool handled;
    Invocation invocation;  // kept alive so an untouched reply stays unanswered
    std::future<CapturedAnswer> answer;
  };

  // The reply and its future come from capture_reply. The Invocation is stored in the Call before
  // invoke_handler sees it, so the handler works on the one the test keeps alive.
  Call invoke(std::string command, json args = json::object()) {
    auto [reply, future] = test_support::capture_reply();
    Call call{false, Invocation{std::move(command), std::move(args), std::move(reply)},
              std::move(future)};
    call.handled = invoke_handler(app_, call.invocation);
    return call;
  }

  // The answer as text: the compact JSON of a value, or "error: " and the message.
  static std::string text_of(const Answer& answer) {
    // Answer holds either an ordered_json value or an error string. ordered_json keeps keys in
    // insertion order, so dump shows them in the order the body built them.
    if (const auto* value = std::get_if<nlohmann::ordered_json>(&answer)) return value->dump();
    return "error: " + std::get<std::string>(answer);
  }

  std::string answer_text(Call& call) {
    auto answer = test_support::wait_answer(call.answer);
    // An empty result from wait_answer becomes "<no answer>" so that it shows up in the failed
    // comparison.
    if (!answer) return "<no answer>";
    return text_of(answer->answer);
  }

  // The BridgeState held in the app's state registry; the bridge commands answer from it.
  bridge::BridgeState& bridge_state() { return app_->states().get<bridge::BridgeState>(); }

  std::shared_ptr<FakeApp> app_ = FakeApp::create();
};

TEST_F(Dispatcher, OtherNamesAreNotHandledAndLeaveTheReplyAlone) {
  // These are names close to get_session (other case, an extra or missing letter, a trailing NUL
  // in a 12-byte string, a leading space) plus a window plugin command. None of them matches
  // exactly.
  const std::string names[] = {
      "Get_session",  "get_sessionx",          "get_sessio", "", std::string("get_session\0", 12),
      " get_session", "plugin:window|minimize"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto call = invoke(name);
    EXPECT_FALSE(call.handled);
    // A zero wait that times out shows the reply was not answered while invoke_handler ran.
    EXPECT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
}

TEST_F(Dispatcher, ArgumentErrors) {
  struct Case {
    const char* command;
    json args;
    const char* expected;
  };
  // Arguments must be an object with each key spelled exactly, so "URL" and an array both count as
  // a missing url. Null, numbers, booleans, arrays and objects where a string is expected are type
  // errors that name the JSON kind.
  const Case cases[] = {
      {"open_external_url", json::object(),
       "invalid args `url` for command `open_external_url`: "
       "command open_external_url missing required key url"},
      {"open_external_url",
       {{"url", 5}},
       "invalid args `url` for command `open_external_url`: "
       "invalid type: integer `5`, expected a string"},
      {"open_external_url",
       {{"url", nullptr}},
       "invalid args `url` for command `open_external_url`: invalid type: null, expected a string"},
      {"open_external_url",
       {{"URL", "https://docs.aldremhq.com/"}},
       "invalid args `url` for command `open_external_url`: "
       "command open_external_url missing required key url"},
      {"open_external_url", json::array({"https://docs.aldremhq.com/"}),
       "invalid args `url` for command `open_external_url`: "
       "command open_external_url missing required key url"},
      {"append_diagnostics_log",
       {{"text", true}},
       "invalid args `text` for command `append_diagnostics_log`: "
       "invalid type: boolean `true`, expected a string"},
      {"append_diagnostics_log",
       {{"text", 1.5}},
       "invalid args `text` for command `append_diagnostics_log`: "
       "invalid type: floating point `1.5`, expected a string"},
      // answered by the task
      {"complete_relay", json::object(),
       "invalid args `token` for command `complete_relay`: "
       "command complete_relay missing required key token"},
      {"complete_relay",
       {{"token", json::array({"t"})}},
       "invalid args `token` for command `complete_relay`: "
       "invalid type: sequence, expected a string"},
      {"start_relay",
       {{"redirectAfter", 7}},
       "invalid args `redirectAfter` for command `start_relay`: "
       "invalid type: integer `7`, expected a string"},
      {"start_relay",
       {{"redirectAfter", {{"to", "/"}}}},
       "invalid args `redirectAfter` for command `start_relay`: "
       "invalid type: map, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    auto call = invoke(c.command, c.args);
    EXPECT_TRUE(call.handled);
    EXPECT_EQ(answer_text(call), std::string("error: ") + c.expected);
  }
}

TEST_F(Dispatcher, NullRedirectAfterIsAbsent) {
  test_support::ScopedEnvironment env;
  env.set("ALDREM_ACCOUNT_URL", "");  // fails before any browser is opened
  auto absent = invoke("start_relay");
  // A null redirectAfter must take the same path as a missing one: the same answer text and no
  // argument error.
  auto null = invoke("start_relay", {{"redirectAfter", nullptr}});
  const std::string absent_text = answer_text(absent);
  EXPECT_EQ(answer_text(null), absent_text);
  EXPECT_EQ(absent_text.find("invalid args"), std::string::npos) << absent_text;
}

// Each name reaches its own body. The sign-in bodies meet no credential store (the session bus
// is unreachable), an account service that refuses connections and an opener that records.
TEST_F(Dispatcher, RoutesToTheBodies) {
  test_support::ScopedEnvironment env;
  // A bus socket path that does not exist keeps the credential store out of reach, and the
  // loopback port 9 address refuses connections.
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
  env.set("ALDREM_ACCOUNT_URL", "http://127.0.0.1:9");
  std::vector<std::string> opened;
  // The opener seam records each URL and reports success, so no real browser starts; it is cleared
  // again below.
  platform::set_opener_seams_for_tests({.open = [&](const std::string& url) -> Status {
    opened.push_back(url);
    return {};
  }});
  // Each expected text is a prefix; the complete_relay error carries the failed request's detail
  // after the colon.
  const std::tuple<const char*, json, std::string> cases[] = {
      {"get_session", json::object(), "null"},
      {"sign_out", json::object(), "null"},
      {"start_relay", {{"redirectAfter", "/"}}, "null"},
      {"complete_relay", {{"token", "relay-token"}}, "error: redeem request failed: "},
      {"open_external_url",
       {{"url", "mailto:someone@example.test"}},
       "error: URL host is not in the external allowlist"},
  };
  for (const auto& [command, args, expected] : cases) {
    SCOPED_TRACE(command);
    auto call = invoke(command, args);
    EXPECT_TRUE(call.handled);
    const std::string text = answer_text(call);
    EXPECT_TRUE(text.starts_with(expected)) << text;
  }
  // The seam is cleared before the assertions, so a failed ASSERT cannot leave it pointing at the
  // local vector.
  platform::set_opener_seams_for_tests({});
  // Only start_relay opens a URL; the allowlist refuses the mailto link before it reaches the
  // opener.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:9/auth/relay/start?")) << opened[0];
  EXPECT_EQ(app_->events().size(), 2u);  // sign_out: cloud-auth-changed, session-changed
}

TEST_F(Dispatcher, BridgeStatusAnswersCompactJsonBeforeReturning) {
  struct Case {
    bridge::BridgeStatus status;
    const char* expected;
  };
  // The Failed case checks JSON escaping: the quotes and the backslash in its message come out
  // escaped, and message follows type.
  const Case cases[] = {
      {bridge::Stopped{}, R"({"type":"Stopped"})"},
      {bridge::Starting{}, R"({"type":"Starting"})"},
      {bridge::Healthy{}, R"({"type":"Healthy"})"},
      {bridge::Failed{R"(exit "1" at C:\bridge)"},
       R"({"type":"Failed","message":"exit \"1\" at C:\\bridge"})"},
  };
  {
    auto initial = invoke("get_bridge_status");
    // A ready future after a zero wait means the answer was given before invoke_handler returned.
    ASSERT_EQ(initial.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer_text(initial), R"({"type":"Stopped"})");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Setting the status in the shared state changes what the next call answers.
    bridge_state().set_status(c.status);
    auto call = invoke("get_bridge_status");
    ASSERT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer_text(call), c.expected);
  }
}

TEST_F(Dispatcher, BridgeConnectionAnswersModeFirst) {
  auto initial = invoke("get_bridge_connection");
  ASSERT_EQ(initial.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(answer_text(initial), R"({"mode":"sidecar","apiBase":"http://127.0.0.1:5102"})");

  // apiBase comes back exactly as set, trailing slash included.
  bridge_state().set_connection({bridge::BridgeMode::Service, "http://127.0.0.1:6001/"});
  auto service = invoke("get_bridge_connection");
  EXPECT_EQ(answer_text(service), R"({"mode":"service","apiBase":"http://127.0.0.1:6001/"})");
}

TEST_F(Dispatcher, TaskCommandsAnswerFromAWorker) {
  test_support::ScopedEnvironment env;
  env.set("ALDREM_ACCOUNT_URL", "");  // both commands fail before any request or browser
  const std::pair<const char*, json> cases[] = {
      {"start_relay", json::object()},
      {"complete_relay", {{"token", "relay-token"}}},
      {"complete_relay", json::object()},  // the argument error comes from the task too
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(command);
    auto call = invoke(command, args);
    EXPECT_TRUE(call.handled);
    auto answer = test_support::wait_answer(call.answer);
    ASSERT_TRUE(answer.has_value());
    // A thread id different from the test's shows that the answer was given on a runtime worker.
    EXPECT_NE(answer->thread, std::this_thread::get_id());
  }
}

// The stream commands keep their reply instead of a thread: what they can answer at once is
// answered on the calling thread before they return.
TEST_F(Dispatcher, StreamCommandsAnswerAtOnceWithoutAWorker) {
  const std::pair<const char*, json> cases[] = {
      {"read_bridge_stream", {{"stream", "not-open"}}},
      {"read_bridge_stream", json::object()},
      {"open_bridge_stream", {{"stream", "s1"}, {"method", "GET"}, {"path", "/api/corvane/x"}}},
      {"open_bridge_stream", {{"stream", "s1"}, {"path", "/api/ai/chat-stream"}}},
      {"close_bridge_stream", {{"stream", "not-open"}}},
  };
  // Reading a stream that was never opened answers empty text in the closed state rather than an
  // error. A path outside the assistant streams is refused, and closing an unknown stream answers
  // null.
  const std::string expected[] = {
      R"({"text":"","state":"closed"})",
      "error: invalid args `stream` for command `read_bridge_stream`: "
      "command read_bridge_stream missing required key stream",
      "error: not an assistant stream: /api/corvane/x",
      "error: invalid args `method` for command `open_bridge_stream`: "
      "command open_bridge_stream missing required key method",
      "null",
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].first + (" " + cases[i].second.dump()));
    auto call = invoke(cases[i].first, cases[i].second);
    EXPECT_TRUE(call.handled);
    ASSERT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    auto answer = call.answer.get();
    // The answer came from the calling thread itself.
    EXPECT_EQ(answer.thread, std::this_thread::get_id());
    EXPECT_EQ(text_of(answer.answer), expected[i]);
  }
}

// Task commands may run long (a health loop, a refresh loop): no task may wait for a thread
// while another one runs. Each round's tasks finish only once all of them are running at once;
// the second round reuses the first round's workers.
TEST(Runtime, TasksRunTogether) {
  // Sixteen tasks each wait, for up to 10 s, until all sixteen have arrived. If the pool ran fewer
  // at once, the waiting ones could not meet, and met would stay below kTasks.
  constexpr int kTasks = 16;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    struct Rendezvous {
      std::mutex mutex;
      std::condition_variable changed;
      int arrived = 0;
      int met = 0;
    };
    // Shared so that tasks outliving this round after a failed wait still touch live memory.
    auto meeting = std::make_shared<Rendezvous>();
    for (int i = 0; i < kTasks; ++i) {
      runtime::spawn([meeting] {
        std::unique_lock lock(meeting->mutex);
        ++meeting->arrived;
        meeting->changed.notify_all();
        // The predicate is checked before sleeping and after each wakeup, so the last task to
        // arrive passes at once and spurious wakeups are ignored.
        if (meeting->changed.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return meeting->arrived == kTasks; })) {
          ++meeting->met;
          meeting->changed.notify_all();
        }
      });
    }
    std::unique_lock lock(meeting->mutex);
    // On failure the message tells how many tasks ever started.
    EXPECT_TRUE(meeting->changed.wait_for(lock, std::chrono::seconds(20),
                                          [&] { return meeting->met == kTasks; }))
        << meeting->arrived << " of " << kTasks << " tasks started";
  }
}

// Workers left idle end, so that the pool shrinks back after a burst; a later task still runs.
TEST(Runtime, IdleWorkersEnd) {
  // A 50 ms idle life makes the workers end soon after the burst; it is set to 10 s at the end.
  runtime::set_worker_idle_life(std::chrono::milliseconds(50));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran = 0;
  // Eight tasks blocked on one shared future need eight workers at the same time.
  for (int i = 0; i < 8; ++i)
    runtime::spawn([released, &ran] {
      released.wait();
      ++ran;
    });
  EXPECT_GE(runtime::worker_count(), 8u);
  release.set_value();
  // Polls every 10 ms, for up to 20 s, until at most `most` workers remain.
  const auto gone = [](std::size_t most) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (runtime::worker_count() > most && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return runtime::worker_count() <= most;
  };
  // Every worker ends once idle, and all eight tasks ran before that.
  EXPECT_TRUE(gone(0)) << runtime::worker_count() << " workers left";
  EXPECT_EQ(ran, 8);
  std::promise<void> later;
  // A task spawned after the pool has emptied still runs, so spawn must start a worker when none
  // is left.
  runtime::spawn([&] { later.set_value(); });
  EXPECT_EQ(later.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  runtime::set_worker_idle_life(std::chrono::seconds(10));
}

// Timers fire in the order of their times, whatever the order they were set in; a cancelled one
// never fires.
TEST(Runtime, TimersFireInTimeOrderUnlessCancelled) {
  struct Fired {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> order;
  };
  auto fired = std::make_shared<Fired>();
  // All times are relative to one reading of the runtime clock.
  const auto now = runtime::Clock::now();
  const auto note = [fired](int which) {
    return [fired, which] {
      std::lock_guard lock(fired->mutex);
      fired->order.push_back(which);
      fired->changed.notify_all();
    };
  };
  // The timers are set out of order: 90, 30, 45 and 60 ms ahead, then one already 1 s past.
  runtime::run_at(now + std::chrono::milliseconds(90), note(3));
  runtime::run_at(now + std::chrono::milliseconds(30), note(1));
  const auto dropped = runtime::run_at(now + std::chrono::milliseconds(45), note(0));
  runtime::run_at(now + std::chrono::milliseconds(60), note(2));
  // A time already past fires first, ahead of the 30 ms timer.
  runtime::run_at(now - std::chrono::seconds(1), note(-1));
  // run_at returns the handle that cancel takes; the 45 ms timer is cancelled right after being
  // set.
  runtime::cancel(dropped);
  std::unique_lock lock(fired->mutex);
  ASSERT_TRUE(fired->changed.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return fired->order.size() == 4; }));
  // Past the last one: the cancelled one would have fired by now.
  lock.unlock();
  std::this_thread::sleep_until(now + std::chrono::milliseconds(150));
  lock.lock();
  EXPECT_EQ(fired->order, (std::vector<int>{-1, 1, 2, 3}));
}

}  // namespace
}  // namespace corvane_desktop::commands
