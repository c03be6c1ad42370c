#pragma once
// The stand-in Bridge as a real child process on a free loopback port, and raw HTTP/1.1
// requests to it, written by hand so that every byte sent is chosen by the test.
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

namespace corvane_desktop::test_support {

inline const std::filesystem::path kStandin =
    std::filesystem::path(CORVANE_BINARY_DIR) / "resources" / "bridge" / "Aldrem.Bridge";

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
inline Fd bind_loopback(bool ipv6, int port) {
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

inline bool ipv6_loopback_available() { return bind_loopback(true, 0).get() >= 0; }

// A port that is free on 127.0.0.1 (and on ::1 when there is one) right now.
inline int free_port() {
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

inline Fd connect_to(const std::string& host, int port) {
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

inline std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Reads one answer from `sock`: the head, then Content-Length bytes of body (or up to EOF).
inline std::optional<Answer> read_answer(int sock) {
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

inline std::string request_text(const Request& request, bool keep_alive = false) {
  std::string text = request.method + " " + request.target + " HTTP/1.1\r\nHost: localhost\r\n";
  for (const auto& header : request.headers) text += header + "\r\n";
  if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
    text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  }
  if (!keep_alive) text += "Connection: close\r\n";
  return text + "\r\n" + request.body;
}

inline bool send_all(int sock, const std::string& text) {
  return send(sock, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

inline std::optional<Answer> ask(int port, const std::string& text,
                                 std::string host = "127.0.0.1") {
  Fd sock = connect_to(host, port);
  if (sock.get() < 0 || !send_all(sock.get(), text)) return std::nullopt;
  return read_answer(sock.get());
}

inline std::optional<Answer> ask(int port, const Request& request) {
  return ask(port, request_text(request));
}

inline std::string read_file(const std::filesystem::path& path) {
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
    bool data_folder = false;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      if (text.rfind("ALDREM_BRIDGE_", 0) != 0) environment.push_back(text);
      data_folder = data_folder || text.rfind("ALDREM_STANDIN_DATA_DIR=", 0) == 0;
    }
    // Its jobs are kept in its own folder unless the test names one.
    if (!data_folder) {
      environment.push_back("ALDREM_STANDIN_DATA_DIR=" +
                            (standin->folder_.path() / "data").string());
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (exited_within(std::chrono::seconds(0))) return false;
      auto answer = ask(port, Request{"GET", "/api/health", {}, {}});
      if (answer && answer->status == 200) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The wait status once the process has ended within `limit`.
  std::optional<int> exited_within(std::chrono::steady_clock::duration limit) {
    if (pid_ <= 0) return exit_status_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_status_ = status;
        return status;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  void signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }

  std::string output() const { return read_file(out_path()); }
  std::string errors() const { return read_file(err_path()); }

 private:
  Standin() = default;
  std::filesystem::path out_path() const { return folder_.path() / "stdout.log"; }
  std::filesystem::path err_path() const { return folder_.path() / "stderr.log"; }

  corvane_desktop::test_support::TempFolder folder_{"corvane-standin-bridge"};
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
};

// A stand-in that answers on a fresh port, or a test failure.
struct Running {
  int port = 0;
  std::unique_ptr<Standin> standin;
};

inline Running start_ready() {
  Running running;
  running.port = free_port();
  EXPECT_NE(running.port, 0) << "no free loopback port";
  EXPECT_TRUE(std::filesystem::is_regular_file(kStandin)) << kStandin << " is not built";
  running.standin = Standin::spawn(std::to_string(running.port));
  EXPECT_TRUE(running.standin && running.standin->running()) << "spawn failed";
  if (running.standin && running.standin->running()) {
    EXPECT_TRUE(running.standin->wait_ready(running.port)) << running.standin->errors();
  }
  return running;
}

inline nlohmann::json parse_body(const Answer& answer) {
  return nlohmann::json::parse(answer.body, nullptr, /*allow_exceptions=*/false);
}

// The data of a successful JSON envelope, or a test failure.
inline nlohmann::json data_of(const std::optional<Answer>& answer) {
  EXPECT_TRUE(answer);
  if (!answer) return nlohmann::json();
  EXPECT_EQ(answer->status, 200) << answer->body;
  EXPECT_EQ(answer->header("content-type"), "application/json");
  const nlohmann::json body = parse_body(*answer);
  EXPECT_TRUE(body.is_object() && body.value("success", false)) << answer->body;
  return body.is_object() && body.contains("data") ? body["data"] : nlohmann::json();
}

// Checks an error envelope (no data, a code and a message) and answers its message.
inline std::string expect_error(const std::optional<Answer>& answer, int status,
                                const std::string& code) {
  EXPECT_TRUE(answer);
  if (!answer) return "";
  EXPECT_EQ(answer->status, status) << answer->body;
  EXPECT_EQ(answer->header("content-type"), "application/json");
  const nlohmann::json body = parse_body(*answer);
  EXPECT_TRUE(body.is_object()) << answer->body;
  if (!body.is_object()) return "";
  EXPECT_EQ(body.value("success", true), false);
  EXPECT_FALSE(body.contains("data")) << answer->body;
  const nlohmann::json error = body.value("error", nlohmann::json::object());
  EXPECT_EQ(error.value("code", ""), code) << answer->body;
  const std::string message = error.value("message", "");
  EXPECT_FALSE(message.empty()) << answer->body;
  return message;
}
}  // namespace corvane_desktop::test_support
