#pragma once
// Route table of the stand-in Bridge: every answer is a `Reply` holding the JSON envelope
// {success, data?, error?: {code, message}}, or a streamed NDJSON body. Route groups add their
// handlers with `add`.
// The envelope keeps its keys in the order they were put in, so that answers whose key order
// means something (distributions, file lists) reach the client as built.
#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/router.hpp"

namespace corvane_standins::bridge {

// Sends one piece of a streamed answer at once; false once the client has gone.
using StreamWrite = std::function<bool(std::string_view piece)>;
// Writes a streamed answer piece by piece; true ends it cleanly, false cuts the connection.
using StreamBody = std::function<bool(const StreamWrite& write)>;

struct Reply {
  int status = 200;
  nlohmann::ordered_json body;
  std::vector<std::pair<std::string, std::string>> headers;
  StreamBody stream;  // when set, the answer is this NDJSON stream instead of `body`
};

// {"success":true} with "data" only when given; the keys of `data` come out sorted.
Reply ok_reply(std::optional<nlohmann::json> data = std::nullopt, int status = 200);
// {"success":true,"data":...} with the keys of `data` in its own order.
Reply ordered_reply(nlohmann::ordered_json data, int status = 200);
// {"success":false,"error":{"code":...,"message":...}}.
Reply error_reply(int status, std::string_view code, std::string_view message);

// 200, "application/x-ndjson", chunked: the pieces `stream` writes, as it writes them.
Reply ndjson_reply(StreamBody stream);

// `path` is the raw (still percent-encoded) path of the request, without the query; the
// regex groups of the route's pattern are in `groups`.
struct Call {
  const httplib::Request& request;
  const std::string& path;
  const std::smatch& groups;
};

using Handler = std::function<Reply(const Call&)>;
using Routes = Router<Handler>;

// Runs the route for the request's method and path; a known path with another method gets a
// 405 envelope (with "Allow"), anything else a 404 NOT_FOUND envelope.
Reply dispatch(const Routes& routes, const httplib::Request& request);

}  // namespace corvane_standins::bridge
