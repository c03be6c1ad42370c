#pragma once
// The host parser: domains, IPv4 and IPv6 addresses, opaque hosts.
#include <string_view>

#include "errors/result.hpp"
#include "url/url.hpp"

namespace corvane_desktop::url {

// `is_opaque` is true for hosts of non-special schemes. `input` is non-empty.
Result<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace corvane_desktop::url
