#pragma once
// Puts a route table on an httplib server: JSON envelopes for every answer (also the
// server's own errors), CORS for the program's origins, one log line per request.
#include <httplib.h>

#include "routes/routes.hpp"

namespace corvane_standins::bridge {

// `routes` must outlive the server.
void serve_routes(httplib::Server& server, const Routes& routes);

}  // namespace corvane_standins::bridge
