// The stand-in Bridge as a real process on a free loopback port: envelopes, CORS, request log
// and stopping by signal. Requests are written by hand so that every byte sent is chosen here.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "test_env.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const fs::path kStandin = fs::path(CORVANE_BINARY_DIR) / "resources" / "bridge" / "Aldrem.Bridge";

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A loopback socket bound to `port` (0: any) on IPv4 or IPv6, or an invalid Fd.
Fd bind_loopback(bool ipv6, int port) {
  Fd sock(socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (sock.get() < 0) return Fd();
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ipv6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_loopback;
    address->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  }
  if (bind(sock.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) return Fd();
  return sock;
}

bool ipv6_loopback_available() { return bind_loopback(true, 0).get() >= 0; }

// A port that is free on 127.0.0.1 (and on ::1 when there is one) right now.
int free_port() {
  const bool ipv6 = ipv6_loopback_available();
  for (int attempt = 0; attempt < 20; ++attempt) {
    Fd probe = bind_loopback(false, 0);
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (probe.get() < 0 ||
        getsockname(probe.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      continue;
    }
    const int port = ntohs(address.sin_port);
    if (!ipv6 || bind_loopback(true, port).get() >= 0) return port;
  }
  return 0;
}

Fd connect_to(const std::string& host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  Fd sock(socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  timeval limit{5, 0};
  setsockopt(sock.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (ipv6) {
    auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
    address->sin6_family = AF_INET6;
    inet_pton(AF_INET6, host.c_str(), &address->sin6_addr);
    address->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    auto* address = reinterpret_cast<sockaddr_in*>(&storage);
    address->sin_family = AF_INET;
    inet_pton(AF_INET, host.c_str(), &address->sin_addr);
    address->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  }
  if (connect(sock.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0) return Fd();
  return sock;
}

struct Answer {
  int status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::optional<std::string> header(const std::string& name) const {
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
  }
  std::size_t header_count(const std::string& name) const { return headers.count(name); }
};

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads one answer from `sock`: the head, then Content-Length bytes of body (or up to EOF).
std::optional<Answer> read_answer(int sock) {
  std::string data;
  char buffer[4096];
  std::size_t head_end = std::string::npos;
  std::optional<std::size_t> body_length;
  Answer answer;
  while (true) {
    if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
      std::istringstream head(data.substr(0, head_end));
      std::string line;
      std::getline(head, line);
      if (line.rfind("HTTP/1.1 ", 0) != 0) return std::nullopt;
      answer.status = std::stoi(line.substr(9, 3));
      while (std::getline(head, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) return std::nullopt;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        answer.headers.emplace(lower(line.substr(0, colon)), value);
      }
      if (auto length = answer.header("content-length")) body_length = std::stoul(*length);
    }
    if (head_end != std::string::npos && body_length &&
        data.size() >= head_end + 4 + *body_length) {
      break;
    }
    const ssize_t got = recv(sock, buffer, sizeof(buffer), 0);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    data.append(buffer, static_cast<std::size_t>(got));
  }
  if (head_end == std::string::npos) return std::nullopt;
  answer.body = data.substr(head_end + 4, body_length.value_or(std::string::npos));
  return answer;
}

struct Request {
  std::string method = "GET";
  std::string target;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;
};

std::string request_text(const Request& request, bool keep_alive = false) {
  std::string text = request.method + " " + request.target + " HTTP/1.1\r\nHost: localhost\r\n";
  for (const auto& header : request.headers) text += header + "\r\n";
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
    text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  if (!keep_alive) text += "Connection: close\r\n";
  return text + "\r\n" + request.body;
}

bool send_all(int sock, const std::string& text) {
  return send(sock, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

std::optional<Answer> ask(int port, const std::string& text, std::string host = "127.0.0.1") {
  Fd sock = connect_to(host, port);
  if (sock.get() < 0 || !send_all(sock.get(), text)) return std::nullopt;
  return read_answer(sock.get());
}

std::optional<Answer> ask(int port, const Request& request) {
  return ask(port, request_text(request));
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stand-in as a child process with its output in files; killed and reaped when dropped.
class Standin {
 public:
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;
  ~Standin() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts the stand-in with `port_value` as ALDREM_BRIDGE_PORT (nullopt: unset).
  static std::unique_ptr<Standin> spawn(std::optional<std::string> port_value) {
    std::unique_ptr<Standin> standin(new Standin());
    if (standin->folder_.path().empty()) return nullptr;

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("ALDREM_BRIDGE_", 0) != 0) environment.push_back(text);
    }
    if (port_value) environment.push_back("ALDREM_BRIDGE_PORT=" + *port_value);
    environment.push_back("ALDREM_BRIDGE_REGISTRY_MODE=sidecar");
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, standin->out_path().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, standin->err_path().c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = kStandin.string();
    char* argv[] = {program.data(), nullptr};
    const int spawned =
        posix_spawn(&standin->pid_, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) standin->pid_ = -1;
    return standin;
  }

  bool running() const { return pid_ > 0; }

  // Waits until GET /api/health answers 200, or the process ends, or 10 seconds pass.
  bool wait_ready(int port) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (exited_within(0s)) return false;
      auto answer = ask(port, Request{"GET", "/api/health", {}, {}});
      if (answer && answer->status == 200) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The wait status once the process has ended within `limit`.
  std::optional<int> exited_within(Clock::duration limit) {
    if (pid_ <= 0) return exit_status_;
    const auto deadline = Clock::now() + limit;
    while (true) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_status_ = status;
        return status;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(2ms);
    }
  }

  void signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }

  std::string output() const { return read_file(out_path()); }
  std::string errors() const { return read_file(err_path()); }

 private:
  Standin() = default;
  fs::path out_path() const { return folder_.path() / "stdout.log"; }
  fs::path err_path() const { return folder_.path() / "stderr.log"; }

  corvane_desktop::test_support::TempFolder folder_{"corvane-standin-bridge"};
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

// A stand-in that answers on a fresh port, or a test failure.
struct Running {
  int port = 0;
  std::unique_ptr<Standin> standin;
};

Running start_ready() {
  Running running;
  running.port = free_port();
  EXPECT_NE(running.port, 0) << "no free loopback port";
  EXPECT_TRUE(fs::is_regular_file(kStandin)) << kStandin << " is not built";
  running.standin = Standin::spawn(std::to_string(running.port));
  EXPECT_TRUE(running.standin && running.standin->running()) << "spawn failed";
  if (running.standin && running.standin->running()) {
    EXPECT_TRUE(running.standin->wait_ready(running.port)) << running.standin->errors();
  }
  return running;
}

nlohmann::json parse_body(const Answer& answer) {
  return nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
}

TEST(StandinBridge, HealthEndpointsAnswerTheSuccessEnvelopeOnBothLoopbacks) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  std::vector<std::string> hosts{"127.0.0.1"};
  if (ipv6_loopback_available()) hosts.push_back("::1");
  for (const auto& host : hosts) {
    for (const std::string target : {"/api/health", "/api/ai/health", "/api/health?probe=1"}) {
      SCOPED_TRACE(host + " " + target);
      auto answer = ask(bridge.port, request_text(Request{"GET", target, {}, {}}), host);
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->status, 200);
      EXPECT_EQ(answer->header("content-type"), "application/json");
      const auto body = parse_body(*answer);
      ASSERT_TRUE(body.is_object()) << answer->body;
      EXPECT_EQ(body.value("success", false), true);
      EXPECT_FALSE(body.contains("error")) << answer->body;
      ASSERT_TRUE(body.contains("data") && body["data"].is_object()) << answer->body;
      EXPECT_EQ(body["data"].value("status", ""), "ok");
      EXPECT_EQ(body["data"].value("mode", ""), "sidecar");
      EXPECT_TRUE(body["data"].contains("version") && body["data"]["version"].is_string());
    }
  }
}

TEST(StandinBridge, FailuresAnswerTheErrorEnvelope) {
  struct Case {
    std::string request;  // the raw request
    int status;
    const char* code;
    std::optional<std::string> allow;
  };
  const auto text = [](std::string method, std::string target) {
    return request_text(Request{std::move(method), std::move(target), {}, {}});
  };
  const Case cases[] = {
      {text("GET", "/api/unknown"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/api/healthz"), 404, "NOT_FOUND", std::nullopt},
      {text("GET", "/x/api/health"), 404, "NOT_FOUND", std::nullopt},
      {text("DELETE", "/api/corvane/config/x?name=y"), 404, "NOT_FOUND", std::nullopt},
      {text("POST", "/api/health"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {text("PUT", "/api/ai/health?x=1"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {text("TRACE", "/api/health"), 405, "METHOD_NOT_ALLOWED", "GET, HEAD"},
      {"garbage\r\n\r\n", 400, "BAD_REQUEST", std::nullopt},
      {text("GET", "/" + std::string(10000, 'a')), 414, "URI_TOO_LONG", std::nullopt},
      // bytes that are not UTF-8 in the path still give a JSON body
      {text("GET", "/api/\xff\xfe"), 404, "NOT_FOUND", std::nullopt},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request.substr(0, c.request.find('\r')).substr(0, 60));
    auto answer = ask(bridge.port, c.request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_EQ(answer->header("content-type"), "application/json");
    EXPECT_EQ(answer->header("allow"), c.allow);
    const auto body = parse_body(*answer);
    ASSERT_TRUE(body.is_object()) << answer->body;
    EXPECT_EQ(body.value("success", true), false);
    EXPECT_FALSE(body.contains("data")) << answer->body;
    ASSERT_TRUE(body.contains("error") && body["error"].is_object()) << answer->body;
    EXPECT_EQ(body["error"].value("code", ""), c.code);
    ASSERT_TRUE(body["error"].contains("message") && body["error"]["message"].is_string());
    EXPECT_FALSE(body["error"]["message"].get<std::string>().empty());
  }
}

TEST(StandinBridge, SendsCorsHeadersOnlyForTheProgramsOrigins) {
  struct Case {
    std::optional<std::string> origin;
    bool allowed;
  };
  const Case cases[] = {
      {"corvane://localhost", true},
      {"http://localhost:3103", true},
      {"http://localhost:3104", false},
      {"http://127.0.0.1:3103", false},
      {"https://localhost:3103", false},
      {"http://localhost:3103/", false},
      {"corvane://localhost.example", false},
      {"CORVANE://LOCALHOST", false},
      {"null", false},
      {std::nullopt, false},
  };
  const char* cors_headers[] = {"access-control-allow-origin", "access-control-allow-methods",
                                "access-control-allow-headers", "access-control-max-age"};
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.origin.value_or("(no Origin)"));
    std::vector<std::string> origin;
    if (c.origin) origin.push_back("Origin: " + *c.origin);

    std::vector<std::string> preflight_headers = origin;
    preflight_headers.push_back("Access-Control-Request-Method: POST");
    preflight_headers.push_back("Access-Control-Request-Headers: content-type,x-request-id");
    auto preflight =
        ask(bridge.port, Request{"OPTIONS", "/api/corvane/connect", preflight_headers, {}});
    ASSERT_TRUE(preflight);
    EXPECT_EQ(preflight->status, 204);
    if (c.allowed) {
      EXPECT_EQ(preflight->header_count("access-control-allow-origin"), 1u);
      EXPECT_EQ(preflight->header("access-control-allow-origin"), c.origin);
      EXPECT_EQ(preflight->header("vary"), "Origin");
      EXPECT_NE(preflight->header("access-control-allow-methods").value_or("").find("POST"),
                std::string::npos);
      EXPECT_EQ(preflight->header("access-control-allow-headers"), "content-type,x-request-id");
      EXPECT_TRUE(preflight->header("access-control-max-age"));
    } else {
      for (const char* name : cors_headers) EXPECT_FALSE(preflight->header(name)) << name;
    }

    // Plain answers, error envelopes included, so the front end can read them.
    for (const std::string target : {"/api/health", "/api/unknown"}) {
      SCOPED_TRACE(target);
      auto answer = ask(bridge.port, Request{"GET", target, origin, {}});
      ASSERT_TRUE(answer);
      if (c.allowed) {
        EXPECT_EQ(answer->header_count("access-control-allow-origin"), 1u);
        EXPECT_EQ(answer->header("access-control-allow-origin"), c.origin);
        EXPECT_EQ(answer->header("vary"), "Origin");
      } else {
        EXPECT_FALSE(answer->header("access-control-allow-origin"));
      }
    }
  }
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool has_line(const std::string& text, const std::string& wanted) {
  for (const auto& line : lines_of(text)) {
    if (line == wanted) return true;
  }
  return false;
}

TEST(StandinBridge, LogsMethodAndPathButNoQueryHeadersOrBody) {
  struct Case {
    Request request;
    std::string line;
  };
  const Case cases[] = {
      {{"GET", "/api/health?token=tok-query-1", {"Authorization: Bearer tok-header-2"}, {}},
       "GET /api/health"},
      {{"POST",
        "/api/corvane/connect?debug=1",
        {"Content-Type: application/json"},
        R"({"provider":"postgres","connectionString":"Host=db;Password=pw-body-3"})"},
       "POST /api/corvane/connect"},
      {{"DELETE",
        "/api/corvane/seed/cleanup?connectionString=Host%3Dx%3BPassword%3Dpw-query-4&provider=p",
        {},
        {}},
       "DELETE /api/corvane/seed/cleanup"},
      {{"OPTIONS", "/api/health", {"Origin: corvane://localhost", "Cookie: session=cookie-5"}, {}},
       "OPTIONS /api/health"},
      {{"GET", "/api/corvane/config/a%20b?x=y", {}, {}}, "GET /api/corvane/config/a%20b"},
      // a control byte in the path cannot break the line or reach a terminal raw
      {{"GET", "/api/x\x1b[2J\rfake", {}, {}}, "GET /api/x%1B[2J%0Dfake"},
  };
  const char* secrets[] = {"tok-query-1", "tok-header-2", "pw-body-3", "pw-query-4",
                           "cookie-5",    "token=",       "debug",     "connectionString"};

  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) ASSERT_TRUE(ask(bridge.port, c.request)) << c.line;

  // A line is written once its answer is out; wait for all of them before stopping.
  const auto deadline = Clock::now() + 5s;
  auto all_logged = [&] {
    const std::string output = bridge.standin->output();
    for (const auto& c : cases) {
      if (!has_line(output, c.line)) return false;
    }
    return true;
  };
  while (!all_logged() && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  bridge.standin->signal(SIGTERM);
  ASSERT_TRUE(bridge.standin->exited_within(5s));

  const std::string output = bridge.standin->output();
  const std::string everything = output + bridge.standin->errors();
  for (const auto& c : cases) EXPECT_TRUE(has_line(output, c.line)) << c.line << "\n" << output;
  for (const char* secret : secrets) {
    EXPECT_EQ(everything.find(secret), std::string::npos) << secret << "\n" << everything;
  }
  for (const auto& line : lines_of(output)) {
    EXPECT_EQ(line.find('?'), std::string::npos) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  }
}

TEST(StandinBridge, StopSignalsEndItWithExitCodeZeroDespiteOpenConnections) {
  for (const int number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    Running bridge = start_ready();
    ASSERT_FALSE(testing::Test::HasFailure());

    // An idle keep-alive connection and one whose request head is still incomplete would each
    // hold a worker for seconds.
    Fd idle = connect_to("127.0.0.1", bridge.port);
    ASSERT_TRUE(send_all(idle.get(), request_text(Request{"GET", "/api/health", {}, {}}, true)));
    auto answer = read_answer(idle.get());
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
    EXPECT_FALSE(answer->header("connection") == "close");
    Fd partial = connect_to("127.0.0.1", bridge.port);
    ASSERT_TRUE(send_all(partial.get(), "GET /api/health HTTP/1.1\r\nHost: localhost\r\n"));

    bridge.standin->signal(number);
    // Not a speed measure: keep-alive workers would hold the process for 5 seconds.
    const auto status = bridge.standin->exited_within(2s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
  }
}

TEST(StandinBridge, RefusesATakenPortAndAnInvalidPort) {
  Running first = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  // A second Bridge on the same port must not share it with the first.
  auto second = Standin::spawn(std::to_string(first.port));
  ASSERT_TRUE(second && second->running());
  auto status = second->exited_within(5s);
  ASSERT_TRUE(status) << "second stand-in is still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << *status;
  EXPECT_NE(second->errors().find(std::to_string(first.port)), std::string::npos);
  auto answer = ask(first.port, Request{"GET", "/api/health", {}, {}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  for (const std::string value : {"0", "65536", "abc", "51o2", "-1", " 5102", "5102 "}) {
    SCOPED_TRACE("ALDREM_BRIDGE_PORT=\"" + value + "\"");
    auto standin = Standin::spawn(value);
    ASSERT_TRUE(standin && standin->running());
    status = standin->exited_within(5s);
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
    EXPECT_NE(standin->errors().find("ALDREM_BRIDGE_PORT"), std::string::npos);
  }
}

}  // namespace
