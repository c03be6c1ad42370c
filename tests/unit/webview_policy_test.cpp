// The web view's policy: its own page, where it may navigate and where a posted command goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "webview/command_router.hpp"
#include "webview/navigation.hpp"

namespace corvane_desktop::webview {
namespace {

using nlohmann::json;

// The origin is the program's own; the router below takes it and kKey as its key and origin.
constexpr std::string_view kOrigin = "corvane://localhost";
constexpr std::string_view kPage = "corvane://localhost/index.html";
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
// The refusal for any message whose sender is not a page under the origin.
constexpr std::string_view kNotOurs = "invoke refused: the caller is not this program's page";

// A page must lie under the origin with a path. The bare origin has none, a longer host or a port
// is a different origin, and an empty or missing address is never ours.
TEST(WebViewPolicy, OwnPageIsAPageUnderTheOrigin) {
  const std::pair<std::string_view, bool> cases[] = {
      {"corvane://localhost/index.html", true},
      {"corvane://localhost/", true},
      {"corvane://localhost", false},
      {"corvane://localhost.evil/", false},
      {"corvane://localhost:1/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, ours] : cases) {
    SCOPED_TRACE(uri);
    EXPECT_EQ(is_own_page(uri, kOrigin), ours);
  }
}

// Navigation is allowed to own pages, to about:blank, to blob: addresses under the origin, and to
// data: addresses. The about scheme is matched case-sensitively, so ABOUT:blank is refused, and a
// missing address is refused. Every new-window request is refused, even for the program's own
// page.
TEST(WebViewPolicy, TheViewStaysOnItsOwnPagesAndOpensNoWindow) {
  struct Case {
    Request request;
    std::optional<std::string_view> uri;
    Verdict verdict;
  };
  const Case cases[] = {
      {Request::Navigation, "corvane://localhost/generate/", Verdict::Allow},
      {Request::Navigation, "about:blank", Verdict::Allow},
      {Request::Navigation, "blob:corvane://localhost/5f0c", Verdict::Allow},
      {Request::Navigation, "data:text/plain,hi", Verdict::Allow},
      {Request::Navigation, "https://example.com/", Verdict::Refuse},
      {Request::Navigation, "http://localhost:3103/", Verdict::Refuse},
      {Request::Navigation, "corvane://localhost.evil/", Verdict::Refuse},
      {Request::Navigation, "ABOUT:blank", Verdict::Refuse},
      {Request::Navigation, "file:///etc/passwd", Verdict::Refuse},
      {Request::Navigation, std::nullopt, Verdict::Refuse},
      {Request::NewWindow, "corvane://localhost/index.html", Verdict::Refuse},
      {Request::NewWindow, "about:blank", Verdict::Refuse},
      {Request::NewWindow, "https://example.com/", Verdict::Refuse},
      {Request::NewWindow, std::nullopt, Verdict::Refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.uri.value_or("<none>")) +
                 (c.request == Request::NewWindow ? " (new window)" : ""));
    EXPECT_EQ(decide_navigation(c.request, c.uri, kOrigin), c.verdict);
  }
}

// Builds a router for window "main" with one host command, plus two registered plugin commands
// that record their name and echo their arguments. ran_ lists every handler that actually ran.
class CommandRouting : public ::testing::Test {
 protected:
  CommandRouting() {
    // The loop variable is a string copy, so each lambda keeps its own name.
    for (std::string name : {"plugin:window|minimize", "plugin:window|hide"})
      router_.plugins()[name] = [this, name](PluginCall& call) {
        ran_.push_back(name);
        call.reply.resolve(call.args);
      };
  }

  // Builds the posted JSON message carrying the router's key. args is pasted in as raw text, so it
  // must already be a JSON text.
  static std::string message(std::string_view cmd, std::string_view args = "{}") {
    return std::string(R"({"key":")") + std::string(kKey) + R"(","cmd":")" + std::string(cmd) +
           R"(","args":)" + std::string(args) + "}";
  }
  // Posts `text` from a view showing `page_uri`; answers what the command answered.
  Answer post(std::optional<std::string_view> text,
              std::optional<std::string_view> page_uri = kPage) {
    // If the router has not replied by the time receive returns, the test sees this error text
    // instead.
    Answer answer = std::string("<no answer>");
    router_.receive(text, page_uri, Reply([&answer](Answer a) { answer = std::move(a); }));
    return answer;
  }

  // The host knows one command and answers with its arguments.
  CommandRouter router_{std::string(kKey), std::string(kOrigin), "main", [this](Invocation& call) {
                          if (call.command != "get_session") return false;
                          ran_.push_back(call.command);
                          call.reply.resolve(call.args);
                          return true;
                        }};
  std::vector<std::string> ran_;
};

TEST_F(CommandRouting, AcceptedCommandsReachTheirHandler) {
  const std::pair<std::string, json> cases[] = {
      {"plugin:window|minimize", json({{"label", "main"}})},
      {"get_session", json({{"label", "main"}})},
  };
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(command);
    ran_.clear();
    Answer answer = post(message(command, args.dump()));
    // Index 0 is a result and index 1 an error message, which is streamed when it appears.
    ASSERT_EQ(answer.index(), 0u) << std::get<1>(answer);
    EXPECT_EQ(std::get<0>(answer), args);
    // Exactly one handler ran, and it was the one named.
    EXPECT_EQ(ran_, std::vector<std::string>{command});
  }
}

// Each refusal must answer with its error and run no handler. A registered plugin command that is
// not granted to "main" is refused like any other. A plugin: prefix is never passed to the host,
// even when the rest names a host command.
TEST_F(CommandRouting, RefusalsRunNothing) {
  const std::string not_main = "plugin:window|hide not allowed for window `main`";
  struct Case {
    std::optional<std::string> text;
    std::optional<std::string_view> page_uri;
    std::string error;
  };
  const Case cases[] = {
      // Not from our own page: refused whatever the message.
      {message("get_session"), "https://example.com/", std::string(kNotOurs)},
      {message("get_session"), "corvane://localhost", std::string(kNotOurs)},
      {message("plugin:window|minimize"), "about:blank", std::string(kNotOurs)},
      {message("get_session"), std::nullopt, std::string(kNotOurs)},
      {std::nullopt, kPage, "invoke refused: unreadable message: expected a JSON text"},
      // A handler that exists but is not granted to the window does not run.
      {message("plugin:window|hide"), kPage, not_main},
      {message("plugin:window-state|save_window_state"), kPage,
       "plugin:window-state|save_window_state not allowed for window `main`"},
      {message("plugin:tray|new"), kPage, "plugin:tray|new is not supported on this platform"},
      // A plugin name never reaches the host's commands; other names the host lacks are unknown.
      {message("plugin:get_session"), kPage, "plugin:get_session not allowed for window `main`"},
      {message("open_the_door"), kPage, "Command open_the_door not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("<not a text>"));
    Answer answer = post(c.text, c.page_uri);
    ASSERT_EQ(answer.index(), 1u);
    EXPECT_EQ(std::get<1>(answer), c.error);
    EXPECT_TRUE(ran_.empty());
  }
}

TEST_F(CommandRouting, OnlyTheGrantedWindowMayInvokePluginCommands) {
  // The second router is for window "settings", with no host handler.
  CommandRouter other(std::string(kKey), std::string(kOrigin), "settings", nullptr);
  // It gets the same plugin table as router_, so only the window label differs.
  other.plugins() = router_.plugins();
  Answer answer = std::string("<no answer>");
  // route is called directly with a command, its arguments and a reply, without a posted message.
  other.route({"plugin:window|minimize", json::object(), Reply([&](Answer a) { answer = a; })});
  ASSERT_EQ(answer.index(), 1u);
  EXPECT_EQ(std::get<1>(answer), "plugin:window|minimize not allowed for window `settings`");
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace corvane_desktop::webview
