#include "url/idna.hpp"

#include <idn2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "url/percent_encoding.hpp"

namespace corvane_desktop::url {
namespace {

constexpr char kIdnaError[] = "invalid international domain name";

struct Idn2Free {
  void operator()(uint8_t* p) const { idn2_free(p); }
};

// Non-transitional processing with NFC. libidn2's A-label round trip is off: it judges
// the new A-label by IDNA2008 rules, which refuse ASCII symbols such as "+".
// CheckHyphens and the DNS length limits are off for URLs but always on in libidn2;
// the callers below keep those checks away from it.
int lookup(const std::string& label, std::string& out) {
  uint8_t* raw = nullptr;
  const int rc = idn2_lookup_u8(reinterpret_cast<const uint8_t*>(label.c_str()), &raw,
                                IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT | IDN2_NO_ALABEL_ROUNDTRIP);
  std::unique_ptr<uint8_t, Idn2Free> owned(raw);
  if (rc == IDN2_OK) out.assign(reinterpret_cast<const char*>(raw));
  return rc;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

// RFC 3492 decoding of the part after "xn--", into UTF-8.
std::optional<std::string> punycode_decode(std::string_view input) {
  constexpr std::uint32_t kBase = 36, kTMin = 1, kTMax = 26, kSkew = 38, kDamp = 700;
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
    delta = first ? delta / kDamp : delta / 2;
    delta += delta / points;
    std::uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
      delta /= kBase - kTMin;
      k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
  };
  auto digit_value = [](char c) -> int {
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '9') return c - '0' + 26;
    return -1;
  };
  std::u32string out;
  std::size_t in = 0;
  const std::size_t delimiter = input.rfind('-');
  if (delimiter != std::string_view::npos && delimiter > 0) {
    for (std::size_t j = 0; j < delimiter; ++j) {
      if (static_cast<unsigned char>(input[j]) >= 0x80) return std::nullopt;
      out += static_cast<char32_t>(input[j]);
    }
    in = delimiter + 1;
  }
  std::uint32_t n = 128, i = 0, bias = 72;
  while (in < input.size()) {
    const std::uint32_t old_i = i;
    std::uint32_t w = 1;
    for (std::uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const int digit = digit_value(input[in++]);
      if (digit < 0) return std::nullopt;
      const auto d = static_cast<std::uint32_t>(digit);
      if (d > (kMax - i) / w) return std::nullopt;
      i += d * w;
      const std::uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
      if (d < t) break;
      if (w > kMax / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<std::uint32_t>(out.size() + 1);
    bias = adapt(i - old_i, points, old_i == 0);
    if (i / points > kMax - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  std::string utf8;
  for (char32_t cp : out) append_utf8(cp, utf8);
  return utf8;
}

// Code points that the mapping turns into "_"; with one of them present, "_" cannot
// stand in for "-".
bool has_low_line_source(std::string_view label) {
  static constexpr std::string_view kSources[] = {
      "_",           "\xEF\xBC\xBF", "\xEF\xB9\x8D", "\xEF\xB9\x8E", "\xEF\xB9\x8F", "\xEF\xB8\xB3",
      "\xEF\xB8\xB4"};
  for (std::string_view s : kSources) {
    if (label.find(s) != std::string_view::npos) return true;
  }
  return false;
}

// libidn2 rejects hyphens at the start, at the end and in the third and fourth
// positions. "_" behaves like "-" for every other rule (mapping, NFC, joiners, the bidi
// classes allowed inside and refused at the ends), so it stands in during the lookup.
Result<std::string> lookup_with_free_hyphens(const std::string& label) {
  if (has_low_line_source(label)) return Error{kIdnaError};
  std::string stand_in = label;
  for (char& c : stand_in) {
    if (c == '-') c = '_';
  }
  std::string out;
  if (lookup(stand_in, out) != IDN2_OK) return Error{kIdnaError};
  // Punycode copies basic code points as they are and its deltas do not depend on
  // which basic code point sits where, so swapping back keeps the A-label valid.
  for (char& c : out) {
    if (c == '_') c = '-';
  }
  return out;
}

// A label with non-ASCII code points: mapped, checked and punycode-encoded.
Result<std::string> unicode_label_to_ascii(const std::string& label) {
  std::string out;
  const int rc = lookup(label, out);
  if (rc == IDN2_HYPHEN_STARTEND || rc == IDN2_2HYPHEN) {
    auto retried = lookup_with_free_hyphens(label);
    if (!retried) return retried;
    out = std::move(retried.value());
  } else if (rc != IDN2_OK) {
    return Error{kIdnaError};
  }
  if (out.find('.') != std::string::npos) return Error{kIdnaError};
  return out;
}

Result<std::string> label_to_ascii(const std::string& label) {
  if (!is_ascii(label)) return unicode_label_to_ascii(label);
  std::string lower;
  for (char c : label) lower += ascii_lower(c);
  if (!starts_with_ace_prefix(lower)) return lower;
  // An A-label must decode to a label already in its mapped, valid form, which encodes
  // back to the same text.
  const auto decoded = punycode_decode(std::string_view(lower).substr(4));
  if (!decoded || decoded->empty() || is_ascii(*decoded)) return Error{kIdnaError};
  auto again = unicode_label_to_ascii(*decoded);
  if (!again || again.value() != lower) return Error{kIdnaError};
  return lower;
}

// Splits at "." and at the three other full stops that the mapping turns into ".".
std::vector<std::string> split_labels(std::string_view domain) {
  static constexpr std::string_view kDots[] = {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};
  std::vector<std::string> labels(1);
  for (std::size_t i = 0; i < domain.size();) {
    if (domain[i] == '.') {
      labels.emplace_back();
      ++i;
      continue;
    }
    bool dot = false;
    for (std::string_view d : kDots) {
      if (domain.substr(i, d.size()) == d) {
        labels.emplace_back();
        i += d.size();
        dot = true;
        break;
      }
    }
    if (!dot) labels.back() += domain[i++];
  }
  return labels;
}

}  // namespace

Result<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  if (is_ascii(domain)) {
    // Pure ASCII needs no mapping beyond lower case.
    for (char c : domain) result += ascii_lower(c);
  } else {
    // Label by label, so that ASCII labels never meet libidn2's length and hyphen checks.
    bool first = true;
    for (const std::string& label : split_labels(domain)) {
      if (!first) result += '.';
      first = false;
      if (label.empty()) continue;
      auto ascii = label_to_ascii(label);
      if (!ascii) return ascii;
      result += ascii.value();
    }
  }
  if (result.empty()) return Error{kIdnaError};
  return result;
}

}  // namespace corvane_desktop::url
