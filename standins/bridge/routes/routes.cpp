/*
 * Builds the reply envelopes and picks the handler for each request: `dispatch` looks the method
 * and raw path up in the route table, then runs the matched handler with its regex groups or turns
 * the miss into a 405 or 404 envelope.
 */
#include "routes/routes.hpp"

#include "common/request_target.hpp"

namespace corvane_standins::bridge {

Reply ok_reply(std::optional<nlohmann::json> data, int status) {
  Reply reply{status, {{"success", true}}, {}, {}};
  // nlohmann::json keeps object keys sorted, so copying it into ordered_json keeps that sorted
  // order.
  if (data) reply.body["data"] = nlohmann::ordered_json(*data);
  return reply;
}

Reply ordered_reply(nlohmann::ordered_json data, int status) {
  Reply reply{status, {{"success", true}}, {}, {}};
  reply.body["data"] = std::move(data);
  return reply;
}

Reply error_reply(int status, std::string_view code, std::string_view message) {
  return Reply{
      status, {{"success", false}, {"error", {{"code", code}, {"message", message}}}}, {}, {}};
}

Reply ndjson_reply(StreamBody stream) {
  Reply reply;
  reply.stream = std::move(stream);
  return reply;
}

Reply dispatch(const Routes& routes, const httplib::Request& request) {
  const std::string path = raw_path(request.target);
  const auto match = routes.find(request.method, path);
  if (match.handler) return (*match.handler)(Call{request, path, match.groups});
  // A non-empty `allow` means the path matched a route under another method.
  if (!match.allow.empty()) {
    Reply reply = error_reply(405, "METHOD_NOT_ALLOWED",
                              "Method " + request.method + " is not allowed on " + path);
    reply.headers.emplace_back("Allow", match.allow);
    return reply;
  }
  return error_reply(404, "NOT_FOUND", "No route for " + request.method + " " + path);
}

}  // namespace corvane_standins::bridge
