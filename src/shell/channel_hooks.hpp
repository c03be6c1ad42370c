#pragma once
// The text that answers page script on the command channel.
#include <cstddef>
#include <string>

#include "app/invocation.hpp"

namespace corvane_desktop::shell {

// The longest answer text handed to the page: the engine holds it again as a string of its own,
// and the page reads it once more.
inline constexpr std::size_t kLongestReply = 64 * 1024 * 1024;

// {"ok":true,"value":...} or {"ok":false,"error":"..."} as UTF-8 JSON text; an answer whose text
// passes `longest` bytes becomes an error that says so.
std::string reply_text(Answer answer, std::size_t longest = kLongestReply);

}  // namespace corvane_desktop::shell
