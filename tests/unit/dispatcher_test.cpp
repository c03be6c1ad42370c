#include "commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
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
  struct Call {
    bool handled;
    Invocation invocation;  // kept alive so an untouched reply stays unanswered
    std::future<CapturedAnswer> answer;
  };

  Call invoke(std::string command, json args = json::object()) {
    auto [reply, future] = test_support::capture_reply();
    Call call{false, Invocation{std::move(command), std::move(args), std::move(reply)},
              std::move(future)};
    call.handled = invoke_handler(app_, call.invocation);
    return call;
  }

  // The answer as text: the compact JSON of a value, or "error: " and the message.
  static std::string text_of(const Answer& answer) {
    if (const auto* value = std::get_if<nlohmann::ordered_json>(&answer)) return value->dump();
    return "error: " + std::get<std::string>(answer);
  }

  std::string answer_text(Call& call) {
    auto answer = test_support::wait_answer(call.answer);
    if (!answer) return "<no answer>";
    return text_of(answer->answer);
  }

  bridge::BridgeState& bridge_state() { return app_->states().get<bridge::BridgeState>(); }

  std::shared_ptr<FakeApp> app_ = FakeApp::create();
};

TEST_F(Dispatcher, OtherNamesAreNotHandledAndLeaveTheReplyAlone) {
  const std::string names[] = {
      "Get_session",  "get_sessionx",          "get_sessio", "", std::string("get_session\0", 12),
      " get_session", "plugin:window|minimize"};
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    auto call = invoke(name);
    EXPECT_FALSE(call.handled);
    EXPECT_EQ(call.answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  }
}

TEST_F(Dispatcher, ArgumentErrors) {
  struct Case {
    const char* command;
    json args;
    const char* expected;
  };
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
  auto null = invoke("start_relay", {{"redirectAfter", nullptr}});
  const std::string absent_text = answer_text(absent);
  EXPECT_EQ(answer_text(null), absent_text);
  EXPECT_EQ(absent_text.find("invalid args"), std::string::npos) << absent_text;
}

// Each name reaches its own body. The sign-in bodies meet no credential store (the session bus
// is unreachable), an account service that refuses connections and an opener that records.
TEST_F(Dispatcher, RoutesToTheBodies) {
  test_support::ScopedEnvironment env;
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvane-test-bus");
  env.set("ALDREM_ACCOUNT_URL", "http://127.0.0.1:9");
  std::vector<std::string> opened;
  platform::set_opener_seams_for_tests({.open = [&](const std::string& url) -> Status {
    opened.push_back(url);
    return {};
  }});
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
  platform::set_opener_seams_for_tests({});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].starts_with("http://127.0.0.1:9/auth/relay/start?")) << opened[0];
  EXPECT_EQ(app_->events().size(), 2u);  // sign_out: cloud-auth-changed, session-changed
}

TEST_F(Dispatcher, BridgeStatusAnswersCompactJsonBeforeReturning) {
  struct Case {
    bridge::BridgeStatus status;
    const char* expected;
  };
  const Case cases[] = {
      {bridge::Stopped{}, R"({"type":"Stopped"})"},
      {bridge::Starting{}, R"({"type":"Starting"})"},
      {bridge::Healthy{}, R"({"type":"Healthy"})"},
      {bridge::Failed{R"(exit "1" at C:\bridge)"},
       R"({"type":"Failed","message":"exit \"1\" at C:\\bridge"})"},
  };
  {
    auto initial = invoke("get_bridge_status");
    ASSERT_EQ(initial.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(answer_text(initial), R"({"type":"Stopped"})");
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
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
    EXPECT_NE(answer->thread, std::this_thread::get_id());
  }
}

// Task commands may run long (a health loop, a refresh loop): no task may wait for a thread
// while another one runs. Each round's tasks finish only once all of them are running at once;
// the second round reuses the first round's workers.
TEST(Runtime, TasksRunTogether) {
  constexpr int kTasks = 16;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    struct Rendezvous {
      std::mutex mutex;
      std::condition_variable changed;
      int arrived = 0;
      int met = 0;
    };
    auto meeting = std::make_shared<Rendezvous>();
    for (int i = 0; i < kTasks; ++i) {
      runtime::spawn([meeting] {
        std::unique_lock lock(meeting->mutex);
        ++meeting->arrived;
        meeting->changed.notify_all();
        if (meeting->changed.wait_for(lock, std::chrono::seconds(10),
                                      [&] { return meeting->arrived == kTasks; })) {
          ++meeting->met;
          meeting->changed.notify_all();
        }
      });
    }
    std::unique_lock lock(meeting->mutex);
    EXPECT_TRUE(meeting->changed.wait_for(lock, std::chrono::seconds(20),
                                          [&] { return meeting->met == kTasks; }))
        << meeting->arrived << " of " << kTasks << " tasks started";
  }
}

}  // namespace
}  // namespace corvane_desktop::commands
