#pragma once
// Acceptance of a message on the command channel: the text page script posted, checked against
// the channel key and read into a command name and its arguments. No GTK types: the shell's
// message callback only hands the text over and answers what this unit decides.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::channel {

// The deepest nesting of containers in a command's arguments, the argument object counting
// as level 1. Deeper arguments are refused before any value of that depth is built.
inline constexpr int kMaxArgumentDepth = 128;

struct AcceptedCommand {
  std::string command;
  nlohmann::json args = nlohmann::json::object();
};

// `text` is the posted message (nullopt when page script posted something else than a text);
// `page_is_ours` tells whether the main view shows this program's own page. Answers the
// command, or the error text to answer the caller with.
Result<AcceptedCommand> accept_message(std::optional<std::string_view> text,
                                       std::string_view channel_key, bool page_is_ours);

// The JSON text with every escaped lone UTF-16 surrogate (\ud800 without its pair, or a
// pair's second half alone) replaced by \ufffd, so that the parser reads it as U+FFFD.
std::string replace_lone_surrogates(std::string_view text);

}  // namespace corvane_desktop::channel
