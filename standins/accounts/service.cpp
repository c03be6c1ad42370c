/*
 * Serves a role's routes on an httplib server through one handler that separates control traffic
 * from service traffic. Control requests act on a Control object: they queue scripted answers per
 * path, and read or clear the request log. Every other request is logged first, then takes the
 * oldest scripted answer queued for its path, or else falls through to the role's routes. Control
 * guards its script queues and its log with a single mutex, since each connection runs on a thread
 * of its own.
 */
#include "service.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <thread>
#include <utility>

#include "common/listeners.hpp"
#include "common/request_target.hpp"

namespace corvane_standins::accounts {
namespace {

constexpr std::string_view kControlPrefix = "/control/";
constexpr const char* kRecordedHeaders[] = {"apikey", "content-type", "authorization"};
// httplib refuses request bodies above 1 MiB (1,048,576 bytes) before they reach the handler.
constexpr std::size_t kMaxBody = 1024 * 1024;

// httplib's pool has a fixed number of workers; an answer held back for long must not keep
// other requests, the controls among them, waiting for one.
class ThreadPerConnection : public httplib::TaskQueue {
 public:
  // Each connection gets a detached thread, so a delayed scripted answer occupies only its own
  // thread. Nothing joins these threads.
  void enqueue(std::function<void()> task) override { std::thread(std::move(task)).detach(); }
  void shutdown() override {}
};

void send_error(Response& response, int status, std::string_view message) {
  send_json(response, status, {{"error", message}});
}

// {"path": "/...", "status": 200-599, "content_type"?: text, "body"?: text, "delay_ms"?: n}
std::optional<std::pair<std::string, ScriptedAnswer>> read_script(const std::string& body) {
  // Every failed check returns nothing, and answer_control turns that into a single 400 that shows
  // the expected shape.
  const auto value = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  const auto path = value.find("path");
  const auto status = value.find("status");
  if (path == value.end() || !path->is_string() || status == value.end() ||
      !status->is_number_integer()) {
    return std::nullopt;
  }
  ScriptedAnswer answer;
  // This default applies when content_type is absent. An explicit empty string clears it, so
  // answer_scripted then sets no Content-Type.
  answer.content_type = "application/json";
  const std::string path_text = path->get<std::string>();
  const auto code = status->get<std::int64_t>();
  // Status must lie in 200 to 599, so {"path":"/x","status":101} is refused, as is a path "x"
  // without the leading slash.
  if (path_text.empty() || path_text.front() != '/' || code < 200 || code > 599) {
    return std::nullopt;
  }
  answer.status = static_cast<int>(code);
  if (const auto it = value.find("content_type"); it != value.end()) {
    if (!it->is_string()) return std::nullopt;
    answer.content_type = it->get<std::string>();
    for (const unsigned char c : answer.content_type) {
      if (c < 0x20 || c == 0x7f) return std::nullopt;  // it becomes a header line
    }
  }
  if (const auto it = value.find("body"); it != value.end()) {
    if (!it->is_string()) return std::nullopt;
    answer.body = it->get<std::string>();
  }
  if (const auto it = value.find("delay_ms"); it != value.end()) {
    // delay_ms runs from 0 to 3,600,000 (one hour), which also keeps the cast to int in range.
    if (!it->is_number_integer() || it->get<std::int64_t>() < 0 ||
        it->get<std::int64_t>() > 3'600'000) {
      return std::nullopt;
    }
    answer.delay_ms = static_cast<int>(it->get<std::int64_t>());
  }
  return std::make_pair(path_text, std::move(answer));
}

void answer_control(const std::string& path, const Request& request, Response& response,
                    Control& control) {
  if (path == "/control/script" && request.method == "POST") {
    auto script = read_script(request.body);
    if (!script) {
      send_error(response, 400,
                 "expected {\"path\": \"/...\", \"status\": 200-599, \"content_type\"?, "
                 "\"body\"?, \"delay_ms\"?}");
      return;
    }
    control.queue(script->first, std::move(script->second));
    send_json(response, 200, {{"queued", true}});
  } else if (path == "/control/requests" && request.method == "GET") {
    send_json(response, 200, control.requests());
  } else if (path == "/control/requests" && request.method == "DELETE") {
    control.clear_requests();
    response.status = 204;
    response.set_header("Cache-Control", "no-store");
  } else {
    send_error(response, 404, "no such control endpoint");
  }
}

void answer_scripted(Response& response, const ScriptedAnswer& answer) {
  // The process ends on SIGTERM without waiting for this worker.
  if (answer.delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
  response.status = answer.status;
  if (!answer.content_type.empty()) response.set_header("Content-Type", answer.content_type);
  response.body = answer.body;
}

void answer_route(const Routes& routes, const std::string& path, const Request& request,
                  Response& response) {
  // A known path asked with another method yields no handler but a non-empty allow list, giving
  // 405 with an Allow header. An unknown path gives 404.
  const auto match = routes.find(request.method, path);
  if (match.handler) {
    (*match.handler)(request, response);
  } else if (!match.allow.empty()) {
    response.set_header("Allow", match.allow);
    send_error(response, 405, "method not allowed");
  } else {
    send_error(response, 404, "not found");
  }
}

}  // namespace

void Control::queue(const std::string& path, ScriptedAnswer answer) {
  std::lock_guard lock(mutex_);
  scripts_[path].push_back(std::move(answer));
}

std::optional<ScriptedAnswer> Control::take(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto it = scripts_.find(path);
  // A path whose queue has been drained keeps an empty deque in the map, and is treated like a
  // path that was never scripted.
  if (it == scripts_.end() || it->second.empty()) return std::nullopt;
  ScriptedAnswer answer = std::move(it->second.front());
  it->second.pop_front();
  return answer;
}

void Control::record(const Request& request) {
  // Only the three headers in kRecordedHeaders are kept. Absent ones are left out rather than
  // logged as empty.
  nlohmann::ordered_json headers = nlohmann::ordered_json::object();
  for (const char* name : kRecordedHeaders) {
    if (request.has_header(name)) headers[name] = request.get_header_value(name);
  }
  nlohmann::ordered_json entry = {{"method", request.method},
                                  {"path", raw_path(request.target)},
                                  {"query", raw_query(request.target)},
                                  {"headers", std::move(headers)},
                                  {"body", request.body}};
  // The entry is built before the lock is taken, so the mutex is held only for the append.
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(entry));
}

nlohmann::ordered_json Control::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so a caller can serialize it while other threads keep
  // appending.
  return requests_;
}

void Control::clear_requests() {
  std::lock_guard lock(mutex_);
  requests_ = nlohmann::ordered_json::array();
}

std::string json_text(const nlohmann::ordered_json& value) {
  // The replace handler keeps dump from throwing on bodies or headers that are not valid UTF-8,
  // which record stores as received.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void send_json(Response& response, int status, const nlohmann::ordered_json& body) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(json_text(body), "application/json");
}

void serve_service(httplib::Server& server, const Routes& routes, Control& control) {
  server.new_task_queue = [] { return new ThreadPerConnection; };
  server.set_socket_options(listener_socket_options);
  // One request per connection, each answer ends with the close.
  server.set_keep_alive_max_count(1);
  server.set_payload_max_length(kMaxBody);

  const Handler handle = [&routes, &control](const Request& request, Response& response) {
    const std::string path = raw_path(request.target);
    // Control paths are checked first, so they are never logged, and a script queued for a
    // "/control/..." path is never taken.
    if (path.starts_with(kControlPrefix)) return answer_control(path, request, response, control);
    // Because logging happens before the scripted lookup, scripted answers still appear in
    // /control/requests.
    control.record(request);
    if (auto scripted = control.take(path)) return answer_scripted(response, *scripted);
    answer_route(routes, path, request, response);
  };
  corvane_standins::handle_every_path(server, handle, handle);
}

}  // namespace corvane_standins::accounts
