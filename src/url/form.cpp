// application/x-www-form-urlencoded: the serializer and the parser.
#include <string>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace corvane_desktop::url {
namespace {

// Plus signs become spaces before percent decoding, so an encoded "%2B" still comes out as "+":
// "a+b%2B" decodes to "a b+". The decoded bytes are then repaired into UTF-8.
std::string decode_form_text(std::string_view text) {
  std::string plus_as_space(text);
  for (char& c : plus_as_space) {
    if (c == '+') c = ' ';
  }
  return repair_utf8(percent_decode(plus_as_space));
}

}  // namespace

// Pairs are joined with "&", and each name and value is encoded with the form set. An empty list
// gives "".
std::string form_urlencode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += '&';
    append_percent_encoded(name, EncodeSet::kFormUrlencoded, out, true);
    out += '=';
    append_percent_encoded(value, EncodeSet::kFormUrlencoded, out, true);
  }
  return out;
}

// Empty pieces, as in "a=1&&b=2", are dropped. Only the first "=" splits, so "a=b=c" gives ("a",
// "b=c"), and "a" alone gives ("a", "").
FormPairs form_urldecode(std::string_view input) {
  FormPairs pairs;
  while (!input.empty()) {
    const std::size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    input = (amp == std::string_view::npos) ? std::string_view() : input.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    const std::string_view name = piece.substr(0, eq);
    const std::string_view value =
        (eq == std::string_view::npos) ? std::string_view() : piece.substr(eq + 1);
    pairs.emplace_back(decode_form_text(name), decode_form_text(value));
  }
  return pairs;
}

// A URL without a query gives no pairs.
FormPairs query_pairs(const Url& url) {
  return url.query ? form_urldecode(*url.query) : FormPairs{};
}

}  // namespace corvane_desktop::url
