// The URL parser on arbitrary bytes. Input: the URL text, then optionally a NUL byte and a base
// URL. Whatever parses must serialise to a text that parses again to the same serialisation;
// whatever fails has a UTF-8 error text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"
#include "utf8_check.hpp"

namespace {

using corvane_desktop::url::parse;
using corvane_desktop::url::Url;

[[noreturn]] void mismatch(std::string_view what, std::string_view first, std::string_view second) {
  std::fprintf(stderr, "%.*s\n  first:  %.*s\n  second: %.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(first.size()), first.data(),
               static_cast<int>(second.size()), second.data());
  std::abort();
}

// The serialisation of `url` parses again, to an equal serialisation and equal components.
void check_round_trip(const Url& url) {
  const std::string href = url.href();
  const auto again = parse(href);
  if (!again) mismatch("serialisation does not parse again", href, again.error());
  if (again->href() != href)
    mismatch("serialisation changes on a second parse", href, again->href());
  if (again->origin() != url.origin()) mismatch("origin changes", url.origin(), again->origin());
  if (again->pathname() != url.pathname())
    mismatch("pathname changes", url.pathname(), again->pathname());
  // The form-urlencoded view of the query is total: it never fails on what the parser kept.
  (void)corvane_desktop::url::form_urlencode(corvane_desktop::url::query_pairs(url));
}

// Parses `input`, checks what parses and the error text of what does not.
void check(std::string_view input, const Url* base = nullptr) {
  const auto url = parse(input, base);
  if (url)
    check_round_trip(*url);
  else
    corvane_fuzz::require_utf8("URL parser", url.error());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = bytes.find('\0');
  const std::string_view input = bytes.substr(0, nul);

  if (nul == std::string_view::npos) {
    check(input);
    return 0;
  }
  const auto base = parse(bytes.substr(nul + 1));
  if (!base) {
    corvane_fuzz::require_utf8("URL parser", base.error());
    return 0;
  }
  check_round_trip(*base);
  check(input, &*base);
  return 0;
}
