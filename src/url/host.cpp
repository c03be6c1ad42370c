/*
 * Turns the host text of a URL into a Host, and a Host back into text. parse_host sends bracketed
 * text to the IPv6 parser and hosts of non-special schemes to the opaque parser, which rejects
 * forbidden bytes and percent-encodes the rest. Every other host is percent-decoded, mapped to
 * lower-case ASCII by domain_to_ascii and checked for forbidden domain bytes. A domain whose last
 * label looks numeric must then parse as IPv4, or the whole host fails; it never falls back to
 * being a domain. serialize_host writes IPv4 as dotted decimal and IPv6 as bracketed hex with its
 * longest zero run compressed.
 */
#include "url/host.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "url/idna.hpp"
#include "url/percent_encoding.hpp"

namespace corvane_desktop::url {
namespace {

// The texts that parse_host and its helpers return as errors.
constexpr char kInvalidIpv4[] = "invalid IPv4 address";
constexpr char kInvalidIpv6[] = "invalid IPv6 address";
constexpr char kInvalidDomainChar[] = "invalid domain character";

bool is_forbidden_host_byte(unsigned char b) {
  switch (b) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// Domains refuse every byte of the host set, plus all C0 controls, "%" and DEL. Opaque hosts keep
// "%" because their bytes are percent-encoded instead of decoded.
bool is_forbidden_domain_byte(unsigned char b) {
  return is_forbidden_host_byte(b) || b <= 0x1F || b == '%' || b == 0x7F;
}

// Empty parts are kept: "a..b." gives "a", "", "b", "". Empty text gives one empty part, so back()
// is always valid for the callers.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Values beyond 2^32 are all equally out of range; they saturate here.
constexpr std::uint64_t kTooBig = std::uint64_t{1} << 40;

// A "0x" or "0X" prefix selects hex, and a leading "0" followed by more text selects octal. "010"
// is 8, "0x" alone is 0 because no digits remain, and "09" fails because 9 is not an octal digit.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = ascii_lower(c) - 'a' + 10;
    } else {
      return std::nullopt;
    }
    if (digit >= radix) return std::nullopt;
    value = value * radix + digit;
    // Capping at 2^40 keeps value * 16 + 15 far below 2^64, so long digit strings never wrap.
    if (value > kTooBig) value = kTooBig;
  }
  return value;
}

// One trailing empty label (a trailing dot) is ignored, and a lone empty label is not a number.
// "1.2.3" and "a.0x1f" count as numbers and "example.com" does not. "a.09" also counts because it
// is all digits, so parse_ipv4 then rejects it.
bool ends_in_a_number(std::string_view input) {
  auto parts = split_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

Result<Host> parse_ipv4(std::string_view input) {
  auto parts = split_dots(input);
  // A single trailing dot is ignored: "1.2.3.4." has four parts.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return Error{kInvalidIpv4};
  std::vector<std::uint64_t> numbers;
  for (std::string_view part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return Error{kInvalidIpv4};
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return Error{kInvalidIpv4};
  }
  const std::uint64_t last = numbers.back();
  // The last number fills the bytes left over. With 1, 2, 3 or 4 numbers it must be below 2^32,
  // 2^24, 2^16 or 2^8.
  if (last >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) return Error{kInvalidIpv4};
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    ipv4 += numbers[i] << (8 * (3 - i));
  }
  Host host;
  host.kind = HostKind::kIpv4;
  host.ipv4 = static_cast<std::uint32_t>(ipv4);
  return host;
}

// The caller has already checked that c is a hex digit.
int hex_digit_value(char c) { return (c >= '0' && c <= '9') ? c - '0' : ascii_lower(c) - 'a' + 10; }

Result<Host> parse_ipv6(std::string_view input) {
  std::array<std::uint16_t, 8> address{};
  int piece_index = 0;
  // compress is the piece index where "::" stands. Pieces after it are moved to the end once
  // parsing is done.
  std::optional<int> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> int {
    return i < input.size() ? static_cast<unsigned char>(input[i]) : -1;
  };
  auto is_digit = [](int c) { return c >= '0' && c <= '9'; };
  // A leading ":" is only valid as "::". The zero piece it stands for is at index 0, so pieces
  // continue at index 1.
  if (at(p) == ':') {
    if (at(p + 1) != ':') return Error{kInvalidIpv6};
    p += 2;
    compress = ++piece_index;
  }
  while (at(p) != -1) {
    if (piece_index == 8) return Error{kInvalidIpv6};
    // A ":" found here follows the colon already consumed after a piece, so it is a second "::",
    // which is refused.
    if (at(p) == ':') {
      if (compress) return Error{kInvalidIpv6};
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && at(p) != -1 && is_ascii_hex_digit(static_cast<char>(at(p)))) {
      value = value * 16 + hex_digit_value(static_cast<char>(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return Error{kInvalidIpv6};
      p -= length;
      if (piece_index > 6) return Error{kInvalidIpv6};
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return Error{kInvalidIpv6};
          }
        }
        if (!is_digit(at(p))) return Error{kInvalidIpv6};
        while (is_digit(at(p))) {
          const unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return Error{kInvalidIpv6};
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return Error{kInvalidIpv6};
          ++p;
        }
        address[piece_index] =
            static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return Error{kInvalidIpv6};
      break;
    }
    // A colon must be followed by more input, so a trailing single ":" fails. A fifth hex digit or
    // any other byte fails too.
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return Error{kInvalidIpv6};
    } else if (at(p) != -1) {
      return Error{kInvalidIpv6};
    }
    address[piece_index++] = static_cast<std::uint16_t>(value);
  }
  // The pieces after compress are swapped to the end. For "1::2", address starts as 1,2,0,... with
  // piece_index 2 and compress 1; one swap gives 1,0,0,0,0,0,0,2.
  if (compress) {
    int swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return Error{kInvalidIpv6};
  }
  Host host;
  host.kind = HostKind::kIpv6;
  host.ipv6 = address;
  return host;
}

// Only the host set is refused. "%" and non-ASCII bytes stay, with bytes outside ASCII and C0
// controls percent-encoded into the name.
Result<Host> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    if (is_forbidden_host_byte(static_cast<unsigned char>(c))) return Error{kInvalidDomainChar};
  }
  Host host;
  host.kind = HostKind::kOpaque;
  append_percent_encoded(input, EncodeSet::kC0Control, host.name);
  return host;
}

}  // namespace

Result<Host> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone or a missing closing bracket is an IPv6 error.
    if (input.size() < 2 || input.back() != ']') return Error{kInvalidIpv6};
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  if (is_opaque) return parse_opaque_host(input);
  const std::string domain = repair_utf8(percent_decode(input));
  auto ascii = domain_to_ascii(domain);
  if (!ascii) return Error{ascii.error()};
  for (char c : ascii.value()) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) {
      return Error{kInvalidDomainChar};
    }
  }
  if (ends_in_a_number(ascii.value())) return parse_ipv4(ascii.value());
  Host host;
  host.kind = HostKind::kDomain;
  host.name = std::move(ascii.value());
  return host;
}

std::string serialize_host(const Host& host) {
  switch (host.kind) {
    case HostKind::kDomain:
    case HostKind::kOpaque:
      return host.name;
    case HostKind::kEmpty:
      return "";
    case HostKind::kIpv4: {
      std::string out;
      // Bytes are written most significant first.
      for (int shift = 24; shift >= 0; shift -= 8) {
        out += std::to_string((host.ipv4 >> shift) & 0xFF);
        if (shift != 0) out += '.';
      }
      return out;
    }
    case HostKind::kIpv6: {
      // The first longest run of two or more zero pieces is written as "::".
      int compress = -1;
      // Starting best at 1 means only runs of two or more zero pieces qualify, and the strict ">"
      // keeps the first of equal runs. For pieces 1,0,0,2,0,0,0,3 the run at 4 wins, giving
      // "[1:0:0:2::3]".
      int best = 1;
      for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && host.ipv6[j] == 0) ++j;
        if (j - i > best) {
          best = j - i;
          compress = i;
        }
        i = (j == i) ? i + 1 : j;
      }
      static constexpr char kHex[] = "0123456789abcdef";
      std::string out = "[";
      for (int i = 0; i < 8; ++i) {
        if (i == compress) {
          // Pieces before a run already end with ":", so one more ":" makes "::". At index 0
          // nothing precedes the run, so both colons are written.
          out += (i == 0) ? "::" : ":";
          i += best - 1;
          continue;
        }
        const std::uint16_t piece = host.ipv6[i];
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
          const int digit = (piece >> shift) & 0xF;
          // Leading zero digits are dropped, but a zero piece still prints "0".
          if (digit != 0 || started || shift == 0) {
            out += kHex[digit];
            started = true;
          }
        }
        if (i != 7) out += ':';
      }
      out += ']';
      return out;
    }
  }
  return "";
}

}  // namespace corvane_desktop::url
