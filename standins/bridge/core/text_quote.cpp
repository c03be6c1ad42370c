/*
 * Renders arbitrary bytes as a quoted, escaped string for messages, walking the input one
 * character at a time and decoding multi-byte UTF-8 only to decide whether to copy a sequence or
 * escape it. A byte that starts no valid sequence never stops the walk: it is escaped on its own
 * and the next byte is tried. percent_decode turns "%XX" escapes back into bytes.
 */
#include "core/text_quote.hpp"

#include <cstdint>
#include <cstdio>

namespace corvane_standins::bridge {
namespace {

// The length of the UTF-8 sequence at `text[i]` and its code point, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::uint32_t& code_point) {
  // The lead byte sets the length and the first bits. For example, 0xC3 0xA9 gives length 2 and
  // code point 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    code_point = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    code_point = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return 0;
    code_point = (code_point << 6) | (next & 0x3f);
  }
  // Indexed by length. This rejects overlong forms such as E0 80 80, which decodes to 0, below
  // 0x800. It also rejects surrogate code points and anything above 0x10FFFF.
  const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < minimum[length] || code_point > 0x10ffff ||
      (code_point >= 0xd800 && code_point <= 0xdfff)) {
    return 0;
  }
  return length;
}

bool hidden(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0xad || (c >= 0x200b && c <= 0x200f) ||
         (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x2069) || c == 0xfeff;
}

// Each format used here gives at most 8 characters plus the terminator, because hidden code points
// stop at 0xFEFF, so the 16-byte buffer is enough.
std::string escape(const char* format, unsigned value) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), format, value);
  return buffer;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string quote_text(std::string_view text, std::size_t limit) {
  std::string out = "\"";
  std::size_t shown = 0;
  // `shown` counts output characters, one for each escape or whole sequence, not bytes. The limit
  // is checked only while input remains, so with limit 2, "ab" stays "ab" and "abc" becomes "ab…".
  for (std::size_t i = 0; i < text.size(); ++shown) {
    if (shown == limit) {
      out += "…";
      break;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7f) {
      out += escape("\\x%02X", c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else {
      std::uint32_t code_point = 0;
      const std::size_t length = utf8_sequence(text, i, code_point);
      if (length == 0) {
        out += escape("\\x%02X", c);
        ++i;
      } else if (hidden(code_point)) {
        out += escape("\\u{%04X}", code_point);
        i += length;
      } else {
        out += text.substr(i, length);
        i += length;
      }
    }
  }
  return out + "\"";
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow '%', so a "%4" at the end fails and "%41" becomes 'A'. Any byte
    // may result, NUL included, and the output is not checked as UTF-8.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

}  // namespace corvane_standins::bridge
