#pragma once
// A strict UTF-8 check for the error texts the harnesses see: those texts reach page script,
// JSON answers and logs, which all need well-formed UTF-8.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace corvane_fuzz {

// Well-formed UTF-8: no stray continuation byte, no truncated sequence, no overlong form, no
// surrogate and nothing above U+10FFFF.
constexpr bool is_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;   // the second byte's range, narrowed for the lead bytes
    unsigned char high = 0xBF;  // that would allow an overlong form, a surrogate or > U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto byte = static_cast<unsigned char>(text[i + k]);
      if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF)) return false;
    }
    i += length;
  }
  return true;
}

static_assert(is_utf8("") && is_utf8("plain") && is_utf8("caf\xC3\xA9") &&
              is_utf8("\xE2\x82\xAC") && is_utf8("\xED\x9F\xBF") && is_utf8("\xEF\xBF\xBD") &&
              is_utf8("\xF0\x90\x80\x80") && is_utf8("\xF4\x8F\xBF\xBF"));
static_assert(!is_utf8("\x80") && !is_utf8("\xC3") && !is_utf8("\xC0\xAF") &&
              !is_utf8("\xC1\xBF") && !is_utf8("\xE0\x9F\xBF") && !is_utf8("\xE2\x82") &&
              !is_utf8("\xED\xA0\x80") && !is_utf8("\xF0\x8F\xBF\xBF") &&
              !is_utf8("\xF4\x90\x80\x80") && !is_utf8("\xF5\x80\x80\x80") && !is_utf8("\xFF") &&
              !is_utf8("a\xC3(b"));

// Aborts, naming the reader and showing the text's bytes, when an error text is not UTF-8.
inline void require_utf8(std::string_view reader, std::string_view text) {
  if (is_utf8(text)) return;
  std::fprintf(stderr, "%.*s: error text is not UTF-8:", static_cast<int>(reader.size()),
               reader.data());
  for (const char c : text) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

}  // namespace corvane_fuzz
