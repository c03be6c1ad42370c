/*
 * Finds the route for a method and a raw path. match_route scans the patterns in the order they
 * were added and takes the first whose method fits and whose regex matches the whole path. When
 * none does, it lists the methods the path does take. Example: routes GET /x and POST /x asked for
 * DELETE /x give allow "GET, HEAD, POST"; a path no pattern matches gives "".
 */
#include "common/router.hpp"

#include <algorithm>

namespace corvane_standins {
namespace {

bool method_matches(const RoutePattern& pattern, std::string_view method) {
  return pattern.method == method || (method == "HEAD" && pattern.method == "GET");
}

std::string allowed_methods(const std::vector<RoutePattern>& patterns, const std::string& path) {
  std::vector<std::string> methods;
  // note keeps the first-seen order and drops repeats, so two GET routes on one path still list
  // GET and HEAD once each.
  auto note = [&methods](const std::string& method) {
    if (std::find(methods.begin(), methods.end(), method) == methods.end()) {
      methods.push_back(method);
    }
  };
  for (const auto& pattern : patterns) {
    if (!std::regex_match(path, pattern.path)) continue;
    note(pattern.method);
    if (pattern.method == "GET") note("HEAD");
  }
  std::string allow;
  for (const auto& method : methods) allow += (allow.empty() ? "" : ", ") + method;
  return allow;
}

}  // namespace

RouteMatch match_route(const std::vector<RoutePattern>& patterns, std::string_view method,
                       const std::string& path) {
  RouteMatch match;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (method_matches(patterns[i], method) &&
        std::regex_match(path, match.groups, patterns[i].path)) {
      match.route = i;
      return match;
    }
  }
  match.allow = allowed_methods(patterns, path);
  return match;
}

}  // namespace corvane_standins
