/*
 * Turns the text that page script posts on the command channel into a command name and its
 * arguments, or into the error text to answer with. accept_message first runs
 * replace_lone_surrogates, so escaped half-pairs read as U+FFFD. It then parses with a depth bound
 * and checks the key and the page before it reads the command and its arguments.
 */
#include "app/channel_message.hpp"

#include <utility>

#include "json/read.hpp"
#include "url/percent_encoding.hpp"

namespace corvane_desktop::channel {
namespace {

using nlohmann::json;

// A missing, non-string or wrong key and a page that is not ours all get this same text, so the
// answer does not say which check failed.
constexpr std::string_view kNotOurs = "invoke refused: the caller is not this program's page";

Error unreadable(std::string_view why) {
  return Error{"invoke refused: unreadable message: " + std::string(why)};
}

// Reads the four hex digits at `at`, in either case, as one UTF-16 unit, so "d83d" gives 0xD83D.
// Gives nullopt when fewer than four bytes remain or a byte is not a hex digit.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned unit = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool is_high(std::optional<unsigned> unit) { return unit && *unit >= 0xD800 && *unit <= 0xDBFF; }
bool is_low(std::optional<unsigned> unit) { return unit && *unit >= 0xDC00 && *unit <= 0xDFFF; }

}  // namespace

std::string replace_lone_surrogates(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_string = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // An escaped quote never reaches this line inside a string, because escapes are copied two
    // bytes at a time, so the flag follows the real string boundaries.
    if (c == '"') in_string = !in_string;
    if (!in_string || c != '\\' || i + 1 >= text.size()) {
      out += c;
      ++i;
      continue;
    }
    if (text[i + 1] == 'u') {
      auto unit = hex4(text, i + 2);
      const bool paired = is_high(unit) && i + 12 <= text.size() && text[i + 6] == '\\' &&
                          text[i + 7] == 'u' && is_low(hex4(text, i + 8));
      if (paired) {
        out.append(text.substr(i, 12));
        i += 12;
        continue;
      }
      if (is_high(unit) || is_low(unit)) {
        out += "\\ufffd";
        i += 6;
        continue;
      }
    }
    // Any other escape: the backslash and the character it escapes.
    out.append(text.substr(i, 2));
    i += 2;
  }
  return out;
}

Result<AcceptedCommand> accept_message(std::optional<std::string_view> text,
                                       std::string_view channel_key, bool page_is_ours) {
  if (!text) return unreadable("expected a JSON text");
  // The message object is at depth 0, its argument object at depth 1.
  auto parsed = json_read::parse_bounded(replace_lone_surrogates(*text), kMaxArgumentDepth);
  // The parser quotes the bytes last read, which may end inside a UTF-8 sequence or be none:
  // those become U+FFFD.
  if (!parsed.value) return unreadable(url::repair_utf8(parsed.value.error()));
  json& message = *parsed.value;
  if (!message.is_object()) return unreadable("expected a JSON object");

  auto key = message.find("key");
  if (key == message.end() || !key->is_string() ||
      *key->get_ptr<const std::string*>() != channel_key || !page_is_ours)
    return Error{std::string(kNotOurs)};

  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return Error{"invoke refused: no command name"};
  AcceptedCommand accepted;
  accepted.command = std::move(*cmd->get_ptr<std::string*>());
  // Checked after the command name is read, so that the refusal can name it.
  if (parsed.too_deep)
    return Error{"invalid args for command `" + accepted.command + "`: nested deeper than " +
                 std::to_string(kMaxArgumentDepth) + " levels"};
  auto args = message.find("args");
  // Arguments that are absent or not an object leave the empty object that AcceptedCommand starts
  // with.
  if (args != message.end() && args->is_object()) accepted.args = std::move(*args);
  return accepted;
}

}  // namespace corvane_desktop::channel
