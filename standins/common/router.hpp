#pragma once
// A route table keyed by method and raw (still percent-encoded) path. Each stand-in brings its
// own handler type and shapes its own answers for a path nobody serves (404) or a method the
// path does not take (405, with the methods it does take for "Allow").
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane_standins {

struct RoutePattern {
  std::string method;  // "GET", "POST", ...; a GET route also answers HEAD
  std::regex path;
};

struct RouteMatch {
  std::optional<std::size_t> route;  // the first route that answers
  std::smatch groups;                // its pattern's groups, pointing into the matched path
  std::string allow;                 // when none answers: "GET, HEAD, ..." of the path, or ""
};

RouteMatch match_route(const std::vector<RoutePattern>& patterns, std::string_view method,
                       const std::string& path);

template <class Handler>
class Router {
 public:
  struct Match {
    const Handler* handler = nullptr;
    std::smatch groups;
    std::string allow;
  };

  // `pattern` is an ECMAScript regex matched against the whole raw path.
  void add(std::string method, const std::string& pattern, Handler handler) {
    patterns_.push_back(
        RoutePattern{std::move(method), std::regex(pattern, std::regex::ECMAScript)});
    handlers_.push_back(std::move(handler));
  }

  // `path` must outlive the match: the groups point into it.
  Match find(std::string_view method, const std::string& path) const {
    RouteMatch found = match_route(patterns_, method, path);
    const Handler* handler = found.route ? &handlers_[*found.route] : nullptr;
    return Match{handler, std::move(found.groups), std::move(found.allow)};
  }

 private:
  std::vector<RoutePattern> patterns_;
  std::vector<Handler> handlers_;
};

}  // namespace corvane_standins
