/*
 * Builds the percent-encode sets as 256-entry byte tables at compile time, then uses them to
 * encode, decode and repair byte strings. Each set adds characters to an earlier one.
 * c0_control_set marks every byte from 0x7F up, so every later set holds those bytes too.
 * append_percent_encoded looks up each byte through in_encode_set. percent_decode turns %XX back
 * into raw bytes without checking what they form. repair_utf8 then rewrites any invalid UTF-8 as
 * U+FFFD, and append_utf8 writes both the decoded code points and the replacement.
 */
#include "url/percent_encoding.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane_desktop::url {
namespace {

// One flag a byte: whether the byte is in the set.
using ByteSet = std::array<bool, 256>;

// C0 controls and every byte above "~".
constexpr ByteSet c0_control_set() {
  ByteSet set{};
  // The test takes 0x00–0x1F and 0x7F–0xFF, leaving space through "~" out of the set.
  for (std::size_t b = 0; b < set.size(); ++b) set[b] = b < 0x20 || b > 0x7E;
  return set;
}

// `set` and the characters of `more`.
constexpr ByteSet with(ByteSet set, std::string_view more) {
  for (char c : more) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// Each set is an earlier one and a few characters more.
constexpr ByteSet kC0ControlSet = c0_control_set();
constexpr ByteSet kFragmentSet = with(kC0ControlSet, " \"<>`");
constexpr ByteSet kQuerySet = with(kC0ControlSet, " \"#<>");
constexpr ByteSet kSpecialQuerySet = with(kQuerySet, "'");
constexpr ByteSet kPathSet = with(kQuerySet, "?^`{}");
constexpr ByteSet kUserinfoSet = with(kPathSet, "/:;=@[\\]^|");
constexpr ByteSet kComponentSet = with(kUserinfoSet, "$%&+,");
constexpr ByteSet kFormUrlencodedSet = with(kComponentSet, "!'()~");

// In the order of `EncodeSet`.
constexpr std::array<ByteSet, 8> kEncodeSets = {
    kC0ControlSet, kFragmentSet, kQuerySet,     kSpecialQuerySet,
    kPathSet,      kUserinfoSet, kComponentSet, kFormUrlencodedSet,
};
// Only the count is checked. The entries must also stay in the enum's order, because in_encode_set
// indexes this array by the enum's value.
static_assert(static_cast<std::size_t>(EncodeSet::kFormUrlencoded) + 1 == kEncodeSets.size());

// Gives the value 0–15 of a hex digit in either case, or -1, which callers use as the "not hex"
// test.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::uint32_t kReplacement = 0xFFFD;

}  // namespace

bool in_encode_set(unsigned char b, EncodeSet set) {
  return kEncodeSets[static_cast<std::size_t>(set)][b];
}

void append_percent_encoded(std::string_view text, EncodeSet set, std::string& out,
                            bool space_as_plus) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // This is checked before the set, so with space_as_plus a space becomes '+' even in a set that
    // contains it.
    if (space_as_plus && b == ' ') {
      out += '+';
    } else if (in_encode_set(b, set)) {
      out += '%';
      // The high nibble is written first, then the low one: byte 0xE9 gives 'E' and '9', so "%E9".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else {
      out += c;
    }
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' is decoded only when two hex digits follow it; "%zz", or "%4" at the end, is copied as
    // it stands. For "a%41", i is 1 and i+2 is 3, which is below 4, so 4*16+1 = 65 is appended.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::uint32_t cp = 0;
  int needed = 0;
  int seen = 0;
  // This is the allowed range for the next continuation byte. The lead bytes E0, ED, F0 and F4
  // narrow it for the first continuation only, which rejects overlong forms, surrogates and values
  // above U+10FFFF.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      if (b < 0x80) {
        out += static_cast<char>(b);
      } else if (b >= 0xC2 && b <= 0xDF) {
        needed = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
        cp = b & 0x07;
      } else {
        // Bytes 0x80–0xC1 and 0xF5–0xFF cannot start a sequence, and each becomes one U+FFFD.
        append_utf8(kReplacement, out);
      }
      continue;
    }
    // An out-of-range byte ends the sequence with one U+FFFD and is then read again as a lead
    // byte, so E2 41 gives U+FFFD followed by 'A'.
    if (b < lower || b > upper) {
      cp = 0;
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      append_utf8(kReplacement, out);
      --i;  // the byte starts over as the first of a new sequence
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    // Each continuation byte adds six payload bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    if (++seen == needed) {
      append_utf8(cp, out);
      cp = 0;
      needed = seen = 0;
    }
  }
  // A sequence cut off by the end of input becomes a single U+FFFD, however many of its bytes were
  // seen.
  if (needed != 0) append_utf8(kReplacement, out);
  return out;
}

// Chooses 1 to 4 bytes by the value's size, so 0xFFFD becomes EF BF BD. The caller must pass a
// scalar value, since no range is checked here.
void append_utf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_ascii_hex_digit(char c) { return hex_value(c) >= 0; }

// Adds 32 only to 'A'–'Z', so every other byte, including those from 0x80 up, is returned
// unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace corvane_desktop::url
