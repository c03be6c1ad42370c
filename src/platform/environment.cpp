/*
 * Checks UTF-8 strictly and reads an environment variable only when its value passes, so callers
 * see invalid bytes as unset.
 */
#include "platform/environment.hpp"

#include <cstdint>
#include <cstdlib>

namespace corvane_desktop::platform {

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t low = 0;  // smallest code point of the length: no overlong forms
    std::uint32_t code = 0;
    // ASCII bytes are complete one-byte sequences and need no further checks.
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, low = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, low = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, low = 0x10000, code = lead & 0x07;
    } else {
      // Continuation bytes (10xxxxxx) and lead bytes from 0xF8 up cannot begin a sequence.
      return false;
    }
    // A sequence cut off by the end of the input fails instead of reading past it.
    if (bytes.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values above U+10FFFF and UTF-16 surrogates. For example, C0 80
    // decodes to 0, which is below the two-byte minimum 0x80, so it fails.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> unicode_env(const char* name) {
  const char* value = std::getenv(name);
  // The const char* converts to a string_view that ends at the first NUL, which is all an
  // environment value can hold.
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace corvane_desktop::platform
