#pragma once
// Request flow shared by both roles on an httplib server. Requests under "/control/" go to the
// test controls; every other request is recorded, then answered by the next scripted answer
// queued for its path or, when there is none, by the role's route for its method and path.
// Paths are the raw ones, as sent.
#include <httplib.h>

#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/router.hpp"

namespace corvane_standins::accounts {

using Request = httplib::Request;
using Response = httplib::Response;
using Handler = httplib::Server::Handler;

// The roles route plain paths (no regex characters), each matching only itself.
using Routes = Router<Handler>;

struct ScriptedAnswer {
  int status = 200;
  std::string content_type;  // empty: none of ours (httplib adds text/plain to a body)
  std::string body;
  int delay_ms = 0;
};

// Scripted answers (first in, first out per path) and the log of service requests.
class Control {
 public:
  void queue(const std::string& path, ScriptedAnswer answer);
  std::optional<ScriptedAnswer> take(const std::string& path);
  // Method, raw path, raw query, the headers apikey, content-type and authorization as httplib
  // read them (it drops header lines with an empty value), and the body.
  void record(const Request& request);
  nlohmann::ordered_json requests() const;
  void clear_requests();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::deque<ScriptedAnswer>> scripts_;
  nlohmann::ordered_json requests_ = nlohmann::ordered_json::array();
};

// Answers every request on `server` as above, one request per connection, each connection on a
// thread of its own. `routes` and `control` must outlive the server, which must never be
// destroyed: the process ends with _Exit.
void serve_service(httplib::Server& server, const Routes& routes, Control& control);

// Compact JSON; bytes that are not UTF-8 become U+FFFD instead of failing.
std::string json_text(const nlohmann::ordered_json& value);
void send_json(Response& response, int status, const nlohmann::ordered_json& body);

}  // namespace corvane_standins::accounts
