/*
 * Extracts a token's subject. It splits on dots, requires exactly three pieces, strict-decodes the
 * middle one as unpadded base64url, then parses it as a strict JSON object and returns its string
 * sub claim; no signature or other claim is checked.
 */
#include "tokens/jwt.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "json/strict_json.hpp"

namespace corvane_desktop::tokens {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64url(std::string_view text) {
  // A final group of one character holds six bits, too few for a byte: five characters give three
  // bytes and six bits left over.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (char c : text) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    // Only the low bit_count bits are still unwritten; higher bits, already written, may shift out
    // of the 32-bit buffer without loss.
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<char>((bits >> bit_count) & 0xff));
    }
  }
  // Bits left over from a final group of two or three characters carry no data.
  if ((bits & ((1u << bit_count) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<std::string> jwt_subject(std::string_view token) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = token.find('.', start);
    // substr with npos keeps the rest of the text, so empty pieces count: "a.b.c" gives three
    // pieces, "a..b.c" four.
    pieces.push_back(token.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (pieces.size() != 3) return std::nullopt;
  const auto payload = decode_base64url(pieces[1]);
  if (!payload) return std::nullopt;
  return payload_subject(*payload);
}

std::optional<std::string> payload_subject(std::string_view payload) {
  const auto claims = strict_json::parse(payload);
  if (!claims || !claims->value.is_object()) return std::nullopt;
  // A claim named twice is ambiguous: no subject.
  const auto record = strict_json::Record::top(*claims);
  if (!record) return std::nullopt;
  const auto* sub = record->member("sub");
  // A sub that is not a string, such as a number, gives no subject.
  const auto* subject = sub != nullptr ? sub->get_ptr<const std::string*>() : nullptr;
  if (subject == nullptr) return std::nullopt;
  return *subject;
}

}  // namespace corvane_desktop::tokens
