#pragma once
// Outside text shown inside messages, and percent-decoding of path segments.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace corvane_standins::bridge {

// `text` in double quotes, safe to show: quotes and backslashes escaped, control characters,
// bytes that are not UTF-8 and invisible or direction-changing characters written as \xNN or
// \u{XXXX}; cut after `limit` characters with "…".
std::string quote_text(std::string_view text, std::size_t limit = 64);

// "%XX" escapes decoded ("+" stays "+"); nullopt when an escape is malformed.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace corvane_standins::bridge
