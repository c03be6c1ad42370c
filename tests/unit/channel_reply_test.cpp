// The text that answers page script: too large an answer becomes an error that says so.
#include <gtest/gtest.h>

#include <string>

#include "shell/channel_hooks.hpp"

namespace corvane_desktop::shell {
namespace {

using nlohmann::ordered_json;

// reply_text wraps an answer for the page and applies a byte limit, given here as 64, to the whole
// reply text.
TEST(ChannelReply, AnswersInJsonAndRefusesWhatIsTooLargeToHandOver) {
  struct Case {
    Answer answer;
    std::string text;
  };
  // Values come back as {"ok":true,"value":...} and error strings as {"ok":false,"error":...}, and
  // an invalid byte in a value becomes U+FFFD. The limit counts the whole reply: 100 x's make 20 +
  // 100 + 2 = 122 bytes as a value and 21 + 100 + 2 = 123 as an error, both over 64.
  const Case cases[] = {
      {ordered_json{{"outcome", "saved"}}, R"({"ok":true,"value":{"outcome":"saved"}})"},
      {std::string("no such command"), R"({"ok":false,"error":"no such command"})"},
      {ordered_json("a\xff"), "{\"ok\":true,\"value\":\"a\xef\xbf\xbd\"}"},
      {ordered_json(std::string(100, 'x')),
       R"({"ok":false,"error":"The answer is too large to hand to the page: 122 bytes, more than 64."})"},
      {std::string(100, 'x'),
       R"({"ok":false,"error":"The answer is too large to hand to the page: 123 bytes, more than 64."})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(c.answer, 64), c.text);
  }
  // Without a limit argument, the default lets a 1022-byte reply (1000 x's plus 22 bytes of
  // wrapping) through unchanged.
  EXPECT_EQ(reply_text(ordered_json(std::string(1000, 'x'))).size(), 1022u);
}

}  // namespace
}  // namespace corvane_desktop::shell
