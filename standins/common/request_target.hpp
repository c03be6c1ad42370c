#pragma once
// The raw (still percent-encoded) parts of a request target as sent, such as
// httplib::Request::target; httplib's own `path` is decoded.
#include <httplib.h>

#include <string>
#include <string_view>

namespace corvane_standins {

// Everything before "?" or "#".
std::string raw_path(std::string_view target);

// After the first "?" and before "#"; "" when there is no "?".
std::string raw_query(std::string_view target);

// Hands every request to `handler` (OPTIONS to `options`), whatever its path: the stand-ins
// match routes on the raw path themselves. httplib answers HEAD with the GET handler.
void handle_every_path(httplib::Server& server, const httplib::Server::Handler& handler,
                       const httplib::Server::Handler& options);

}  // namespace corvane_standins
