/*
 * Drives accept_message with raw message texts and checks what it hands back: either the command
 * name with its argument object, or a refusal string that names the cause. The message helper
 * splices kKey, a command and argument JSON into one object text, so most cases run the same path
 * of key check, command check and argument reading. Further cases cover the nesting limit on
 * arguments and the replacement of lone UTF-16 surrogate escapes, and replace_lone_surrogates is
 * also called on its own.
 */
#include "app/channel_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace corvane_desktop::channel {
namespace {

using nlohmann::json;

// The key every test passes as the program's own. A message counts as the page's only when its
// "key" is a string equal to this one, letter case included; the case ending in "F" shows that.
constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
// The single refusal for a key that is wrong, missing or not a string, and for a page that is not
// ours, so the answer is the same in each of these cases.
constexpr std::string_view kNotOurs = "invoke refused: the caller is not this program's page";

// Splices its parts into JSON text without escaping. cmd must hold no quote or backslash, and
// args_text goes in as raw JSON, so a test can put any value in the argument position, even a very
// deep one.
std::string message(std::string_view cmd, std::string_view args_text) {
  return std::string(R"({"key":")") + std::string(kKey) + R"(","cmd":")" + std::string(cmd) +
         R"(","args":)" + std::string(args_text) + "}";
}

// `levels` containers nested inside each other: "[[[]]]" for 3.
std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

// {"a":{"a":...1}} with `levels` objects.
std::string objects_nested(std::size_t levels) {
  std::string text;
  // Each pass opens one more object. For levels 2 the text is {"a":{"a":1}}: the 1 is the
  // innermost value, and two braces close the two objects.
  for (std::size_t i = 0; i < levels; ++i) text += R"({"a":)";
  return text + "1" + std::string(levels, '}');
}

// Whatever the channel cannot accept is answered with an error that says why.
TEST(ChannelMessage, RefusalsNameTheirCause) {
  // page_is_ours false models a message from a page that is not the program's; it is refused even
  // with the right key.
  struct Case {
    std::optional<std::string> text;
    bool page_is_ours;
    std::string expected;
  };
  // Prefix of the refusals where the text is no JSON text or no JSON object. For a parse failure
  // the parser's detail follows it, from "parse error" on; for `{"key": "k"` that text is 11
  // characters, so the end of input is at column 12.
  const std::string unreadable = "invoke refused: unreadable message: ";
  // Cases run from key shapes, through the foreign page and a missing or non-string "cmd", to
  // texts that cannot be read as a JSON object at all.
  const Case cases[] = {
      {R"({"key": null})", true, std::string(kNotOurs)},
      {R"({"key": 5, "cmd": "get_session"})", true, std::string(kNotOurs)},
      {R"({"key": {}})", true, std::string(kNotOurs)},
      {R"({"key": ["0123456789abcdef0123456789abcdef"], "cmd": "get_session"})", true,
       std::string(kNotOurs)},
      {R"({"cmd": "get_session"})", true, std::string(kNotOurs)},
      {R"({"key": "0123456789abcdef0123456789abcdeF", "cmd": "get_session"})", true,
       std::string(kNotOurs)},
      {message("get_session", "{}"), false, std::string(kNotOurs)},
      {R"({"key": "0123456789abcdef0123456789abcdef"})", true, "invoke refused: no command name"},
      {R"({"key": "0123456789abcdef0123456789abcdef", "cmd": 5})", true,
       "invoke refused: no command name"},
      {std::nullopt, true, unreadable + "expected a JSON text"},
      {"[1]", true, unreadable + "expected a JSON object"},
      {"null", true, unreadable + "expected a JSON object"},
      {"", true,
       unreadable + "parse error at line 1, column 1: syntax error while parsing value - "
                    "unexpected end of input; expected '[', '{', or a literal"},
      {R"({"key": "k")", true,
       unreadable + "parse error at line 1, column 12: syntax error while parsing object - "
                    "unexpected end of input; expected '}'"},
      // The bytes the parser quotes are no UTF-8 of their own: replaced, so the refusal is.
      {"{\"key\": \"\xff\"}", true,
       unreadable + "parse error at line 1, column 10: syntax error while parsing value - "
                    "invalid string: ill-formed UTF-8 byte; last read: '\"\xEF\xBF\xBD'"},
      {"{\xE5\x94\x9A\x86\": 5}", true,
       unreadable + "parse error at line 1, column 2: syntax error while parsing object key - "
                    "invalid literal; last read: '{\xEF\xBF\xBD'; expected string literal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.value_or("<not a text>"));
    // Turns the optional string into an optional view of the same case's text, which lives in the
    // cases array past the call. nullopt stands for a message that was not text at all.
    auto accepted = accept_message(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt,
                                   kKey, c.page_is_ours);
    ASSERT_FALSE(accepted);
    EXPECT_EQ(accepted.error(), c.expected);
  }
}

TEST(ChannelMessage, AcceptsTheCommandAndItsArgumentObject) {
  // A well-formed message yields the command name as given and the "args" object unchanged.
  auto accepted = accept_message(message("append_diagnostics_log", R"({"text":"hi"})"), kKey, true);
  ASSERT_TRUE(accepted) << accepted.error();
  EXPECT_EQ(accepted->command, "append_diagnostics_log");
  EXPECT_EQ(accepted->args, json({{"text", "hi"}}));

  // Arguments that are not an object are none.
  for (std::string_view args : {"[1]", "5", "null"}) {
    // An "args" value that is an array, a number or null is not refused; it is replaced by an
    // empty object.
    auto other = accept_message(message("get_session", args), kKey, true);
    ASSERT_TRUE(other) << other.error();
    EXPECT_EQ(other->args, json::object());
  }
  // Leaves "args" out altogether; the result is the same empty object as for a non-object value.
  auto absent =
      accept_message(R"({"key":")" + std::string(kKey) + R"(","cmd":"get_session"})", kKey, true);
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(absent->args, json::object());
}

TEST(ChannelMessage, ArgumentsDeeperThanTheLimitAreAnArgumentError) {
  // The refusal names the command exactly as the message gave it, in backticks, and states the
  // limit; with a limit of N it ends "nested deeper than N levels".
  const std::string too_deep = "invalid args for command `plugin:event|emit`: nested deeper than " +
                               std::to_string(kMaxArgumentDepth) + " levels";
  struct Case {
    std::string args;
    bool accepted;
  };
  // The argument object is level 1.
  const auto inside_args = [](std::size_t levels, char open, char close) {
    // The payload sits inside the argument object, so `levels` arrays here make levels + 1 levels
    // in all. kMaxArgumentDepth - 1 arrays reach the limit exactly and are accepted;
    // kMaxArgumentDepth arrays pass it by one.
    return R"({"event":"e","payload":)" + nested(levels, open, close) + "}";
  };
  // Objects count as levels too: kMaxArgumentDepth - 1 arrays around an empty object give 1 +
  // (kMaxArgumentDepth - 1) + 1 levels, one past the limit. The 100,000-deep cases must come back
  // as the same refusal.
  const Case cases[] = {
      {inside_args(kMaxArgumentDepth - 1, '[', ']'), true},
      {inside_args(kMaxArgumentDepth, '[', ']'), false},
      {R"({"payload":)" + std::string(kMaxArgumentDepth - 1, '[') + "{}" +
           std::string(kMaxArgumentDepth - 1, ']') + "}",
       false},
      {inside_args(100'000, '[', ']'), false},
      {objects_nested(100'000), false},
  };
  for (const auto& c : cases) {
    // The trace shows the argument text's length, because the deep cases are too long to print.
    SCOPED_TRACE(c.args.size());
    auto accepted = accept_message(message("plugin:event|emit", c.args), kKey, true);
    if (c.accepted) {
      ASSERT_TRUE(accepted) << accepted.error();
      // An accepted payload comes back unchanged: dumping it gives the same bracket text it was
      // built from.
      EXPECT_EQ(accepted->args["payload"].dump(), nested(kMaxArgumentDepth - 1));
    } else {
      ASSERT_FALSE(accepted);
      EXPECT_EQ(accepted.error(), too_deep);
    }
  }
  // Deep junk from a caller without the key is refused as such, and read without recursion.
  auto stranger = accept_message(
      R"({"key":"x","cmd":"get_session","args":)" + nested(100'000) + "}", kKey, true);
  ASSERT_FALSE(stranger);
  // The key check decides first: the answer is kNotOurs, not the depth error, though the arguments
  // are far too deep.
  EXPECT_EQ(stranger.error(), kNotOurs);
}

TEST(ChannelMessage, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    std::string json_text;  // a JSON string as JSON.stringify writes it
    std::string expected;   // its value, UTF-8
  };
  const Case cases[] = {
      {R"("a\ud800b")",
       "a\xEF\xBF\xBD"
       "b"},
      {R"("a\udc00b")",
       "a\xEF\xBF\xBD"
       "b"},
      {R"("\udbff")", "\xEF\xBF\xBD"},
      {R"("\ud800\ud800\udc00")", "\xEF\xBF\xBD\xF0\x90\x80\x80"},
      {R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\\ud800")", "\\ud800"},
      {R"("\"\ud800")", "\"\xEF\xBF\xBD"},
      {R"("é\u00e9")", "é\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json_text);
    auto accepted = accept_message(
        message("append_diagnostics_log", R"({"text":)" + c.json_text + "}"), kKey, true);
    ASSERT_TRUE(accepted) << accepted.error();
    EXPECT_EQ(accepted->args["text"], c.expected);
  }
  // Outside strings nothing changes.
  EXPECT_EQ(replace_lone_surrogates(R"({"\\":1,"k\ud800":"v"} \ud800)"),
            R"({"\\":1,"k\ufffd":"v"} \ud800)");
}

}  // namespace
}  // namespace corvane_desktop::channel
