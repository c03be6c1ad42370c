#pragma once
// Percent-encode sets, percent-decoding and UTF-8 repair shared by the URL code.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane_desktop::url {

enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// Bytes of 0x80 and above (parts of non-ASCII code points) belong to every set.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `text`, writing each byte of the set as "%XX" (upper-case hex digits).
void append_percent_encoded(std::string_view text, EncodeSet set, std::string& out,
                            bool space_as_plus = false);

// "%" followed by two hex digits becomes that byte; everything else is kept.
std::string percent_decode(std::string_view text);

// The UTF-8 decoder's view of `bytes`: each invalid sequence becomes U+FFFD.
std::string repair_utf8(std::string_view bytes);

// Appends one Unicode scalar value as UTF-8.
void append_utf8(std::uint32_t code_point, std::string& out);

bool is_ascii(std::string_view text);
bool is_ascii_hex_digit(char c);
char ascii_lower(char c);

}  // namespace corvane_desktop::url
