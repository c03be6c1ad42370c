#pragma once
// Domain to ASCII: UTS #46 processing with the options URLs use, through libidn2.
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::url {

// `domain` is valid UTF-8. The answer is lower-case ASCII; the caller checks it for
// forbidden domain code points.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace corvane_desktop::url
