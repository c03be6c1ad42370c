/*
 * Splits a request target into its raw path and query, and sends every method to one handler so
 * that routes can be matched on the raw path. Example: "/a%2Fb?x=1#f" gives "/a%2Fb" and "x=1",
 * while "/a#f?x" gives "/a" and "" because "#" comes first.
 */
#include "common/request_target.hpp"

namespace corvane_standins {

std::string raw_path(std::string_view target) {
  return std::string(target.substr(0, target.find_first_of("?#")));
}

std::string raw_query(std::string_view target) {
  const auto question = target.find_first_of("?#");
  if (question == std::string_view::npos || target[question] != '?') return "";
  const std::string_view rest = target.substr(question + 1);
  return std::string(rest.substr(0, rest.find('#')));
}

void handle_every_path(httplib::Server& server, const httplib::Server::Handler& handler,
                       const httplib::Server::Handler& options) {
  // [\s\S] matches any character, line breaks included, which "." would not.
  const std::string every_path = R"([\s\S]*)";
  server.Get(every_path, handler);
  server.Post(every_path, handler);
  server.Put(every_path, handler);
  server.Patch(every_path, handler);
  server.Delete(every_path, handler);
  server.Options(every_path, options);
}

}  // namespace corvane_standins
