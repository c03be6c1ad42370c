/*
 * Builds JSON reply envelopes and matches requests to routes. add_route compiles each pattern once
 * as an ECMAScript regex and appends it. dispatch walks the routes in insertion order and runs the
 * first one whose method matches and whose regex matches the whole path; GET routes also answer
 * HEAD. A path that some route accepts under another method gets 405 with an Allow header, and any
 * other path gets 404.
 */
#include "router.hpp"

#include <algorithm>

namespace corvane_standins::bridge {

Reply ok_reply(std::optional<nlohmann::json> data, int status) {
  Reply reply{status, {{"success", true}}, {}};
  // A success reply carries "data" only when data is given; the value is converted to ordered_json
  // and keeps the key order it already has.
  if (data) reply.body["data"] = nlohmann::ordered_json(*data);
  return reply;
}

// Unlike ok_reply, this keeps the caller's insertion order of keys.
Reply ordered_reply(nlohmann::ordered_json data, int status) {
  Reply reply{status, {{"success", true}}, {}};
  reply.body["data"] = std::move(data);
  return reply;
}

Reply error_reply(int status, std::string_view code, std::string_view message) {
  return Reply{status, {{"success", false}, {"error", {{"code", code}, {"message", message}}}}, {}};
}

void add_route(Routes& routes, std::string method, std::string pattern, Handler handler) {
  std::regex path(pattern, std::regex::ECMAScript);
  routes.push_back(
      Route{std::move(method), std::move(pattern), std::move(path), std::move(handler)});
}

namespace {

bool method_matches(const Route& route, const std::string& method) {
  return route.method == method || (method == "HEAD" && route.method == "GET");
}

// Lists each method once, in route order, adding HEAD after any GET. For example, GET and POST
// routes on one path give "GET, HEAD, POST".
std::string allowed_methods(const Routes& routes, const std::string& path) {
  std::vector<std::string> methods;
  auto note = [&methods](const std::string& method) {
    if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
      methods.push_back(method);
    }
  };
  for (const auto& route : routes) {
    if (!std::regex_match(path, route.path)) continue;
    note(route.method);
    if (route.method == "GET") note("HEAD");
  }
  std::string allow;
  for (const auto& method : methods) allow += (allow.empty() ? "" : ", ") + method;
  return allow;
}

}  // namespace

Reply dispatch(const Routes& routes, const httplib::Request& request) {
  const std::string path = raw_path(request.target);
  for (const auto& route : routes) {
    std::smatch groups;
    if (method_matches(route, request.method) && std::regex_match(path, groups, route.path)) {
      return route.handler(Call{request, path, groups});
    }
  }
  const std::string allow = allowed_methods(routes, path);
  if (!allow.empty()) {
    Reply reply = error_reply(405, "METHOD_NOT_ALLOWED",
                              "Method " + request.method + " is not allowed on " + path);
    reply.headers.emplace_back("Allow", allow);
    return reply;
  }
  return error_reply(404, "NOT_FOUND", "No route for " + request.method + " " + path);
}

}  // namespace corvane_standins::bridge
