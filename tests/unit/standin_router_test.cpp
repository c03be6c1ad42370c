// The stand-ins' route table: which route answers a method and raw path, the groups it sees,
// and the methods a path takes when none answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/router.hpp"

namespace {

using corvane_standins::Router;

Router<std::string> sample_routes() {
  Router<std::string> routes;
  routes.add("GET", "/api/health", "health");
  routes.add("GET", "/api/items/([^/]+)", "item");
  routes.add("DELETE", "/api/items/([^/]+)", "drop item");
  routes.add("GET", "/api/items/new", "never: the item route comes first");
  routes.add("POST", "/api/items/([^/]+)/(use|copy)", "act on item");
  routes.add("POST", "/api/health", "health post");
  routes.add("PUT", "/api/items/([^/]+)", "put item");
  return routes;
}

TEST(StandinRouter, FindsTheFirstRouteForMethodAndWholePath) {
  struct Case {
    std::string method;
    std::string path;
    std::string handler;  // "" when none answers
    std::vector<std::string> groups;
    std::string allow;
  };
  const Case cases[] = {
      {"GET", "/api/health", "health", {}, ""},
      {"HEAD", "/api/health", "health", {}, ""},
      {"POST", "/api/health", "health post", {}, ""},
      {"GET", "/api/items/new", "item", {"new"}, ""},
      {"HEAD", "/api/items/a%2Fb", "item", {"a%2Fb"}, ""},
      {"DELETE", "/api/items/7", "drop item", {"7"}, ""},
      {"POST", "/api/items/7/copy", "act on item", {"7", "copy"}, ""},
      // A known path with another method: every method it takes, GET with HEAD, each once.
      {"PATCH", "/api/health", "", {}, "GET, HEAD, POST"},
      {"POST", "/api/items/7", "", {}, "GET, HEAD, DELETE, PUT"},
      {"GET", "/api/items/7/use", "", {}, "POST"},
      {"HEAD", "/api/items/7/use", "", {}, "POST"},
      // Patterns match the whole path, case and all.
      {"GET", "/api/health/", "", {}, ""},
      {"GET", "/x/api/health", "", {}, ""},
      {"GET", "/API/health", "", {}, ""},
      {"GET", "/api/items/", "", {}, ""},
      {"POST", "/api/items/7/move", "", {}, ""},
      {"get", "/api/health", "", {}, "GET, HEAD, POST"},
      {"GET", "", "", {}, ""},
  };
  const auto routes = sample_routes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path);
    const auto match = routes.find(c.method, c.path);
    EXPECT_EQ(match.handler ? *match.handler : "", c.handler);
    std::vector<std::string> groups;
    for (std::size_t i = 1; i < match.groups.size(); ++i) groups.push_back(match.groups.str(i));
    EXPECT_EQ(groups, c.groups);
    EXPECT_EQ(match.allow, c.allow);
  }
}

TEST(StandinRouter, AnEmptyTableAnswersNothing) {
  const Router<int> routes;
  const auto match = routes.find("GET", "/");
  EXPECT_EQ(match.handler, nullptr);
  EXPECT_EQ(match.allow, "");
}

}  // namespace
