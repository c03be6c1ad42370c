#include "standin_process.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

// posix_spawn takes the environment explicitly, so the child gets this process's whole
// environment.
extern char** environ;

namespace corvane_desktop::test_support {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The macro must expand to a string literal for the literals to join; posix_spawn uses this path
// as is, with no PATH search.
constexpr const char* kProgram = CORVANE_BINARY_DIR "/standins/aldrem-account-standin";
// port_of accepts a line only if everything after this prefix is the port's digits.
constexpr std::string_view kAnnouncement = "listening on http://127.0.0.1:";
constexpr auto kStartLimit = 5s;
constexpr auto kStopGrace = 5s;
constexpr const char* kHost = "127.0.0.1";

// The first line written to `fd`, or nothing when none came within `limit`.
std::optional<std::string> read_first_line(int fd, Clock::duration limit) {
  // One deadline for the whole loop, so several partial reads share a single budget of `limit`
  // rather than each getting a fresh one.
  const auto deadline = Clock::now() + limit;
  std::string data;
  while (data.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= 0ms) return std::nullopt;
    pollfd entry{fd, POLLIN, 0};
    const int ready = poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A poll result of 0 is the timeout running out.
    if (ready <= 0) return std::nullopt;
    char buffer[256];
    // When the child exits, poll also reports ready; read then returns 0 and the loop gives up
    // instead of spinning.
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;  // the process ended first
    data.append(buffer, static_cast<std::size_t>(got));
  }
  // Bytes after the first newline are dropped, and a trailing '\r' would stay and make port_of
  // reject the line.
  return data.substr(0, data.find('\n'));
}

std::optional<int> port_of(std::string_view line) {
  if (!line.starts_with(kAnnouncement)) return std::nullopt;
  const std::string_view digits = line.substr(kAnnouncement.size());
  int port = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size() || port <= 0 || port > 65535) {
    return std::nullopt;
  }
  return port;
}

httplib::Client control_client(int port) {
  httplib::Client client(kHost, port);
  client.set_connection_timeout(5);
  client.set_read_timeout(5);
  client.set_write_timeout(5);
  return client;
}

}  // namespace

Result<StandinProcess> StandinProcess::start(const std::vector<std::string>& args) {
  int pipe_fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copy on standard output does not
  // carry the flag, so only that one survives exec.
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return Error{"pipe failed"};

  std::vector<std::string> argv_text{kProgram};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argv_text's strings, which must stay alive until posix_spawn returns.
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  // The child starts with no signal blocked and SIGTERM/SIGINT at their defaults, whatever
  // this thread has.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGINT);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn reports failure through its return value rather than errno, hence
  // strerror(spawned) below.
  const int spawned = posix_spawn(&pid, kProgram, &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or read would never see end-of-file and a child that dies
  // early would cost the full 5 seconds.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return Error{std::string("cannot start ") + kProgram + ": " + std::strerror(spawned)};
  }

  // From here on the process is owned, so every failure below stops it.
  StandinProcess process(pid, 0);
  // On any Error return below, `process` is destroyed and its destructor stops the child.
  const auto line = read_first_line(pipe_fds[0], kStartLimit);
  // Nothing more is read: a later write ends in EPIPE, which the stand-in ignores.
  close(pipe_fds[0]);
  if (!line) return Error{"the stand-in announced no address within 5 seconds"};
  const auto port = port_of(*line);
  if (!port) return Error{"unexpected first line from the stand-in: " + *line};
  process.port_ = *port;
  process.base_url_ = std::string("http://") + kHost + ":" + std::to_string(*port);
  return process;
}

StandinProcess::StandinProcess(pid_t pid, int port) : pid_(pid), port_(port) {}

// Taking the pid with std::exchange leaves `other` at -1, so its destructor does not signal the
// child.
StandinProcess::StandinProcess(StandinProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      port_(other.port_),
      base_url_(std::move(other.base_url_)),
      wait_status_(other.wait_status_) {}

StandinProcess& StandinProcess::operator=(StandinProcess&& other) noexcept {
  if (this != &other) {
    // Ends this object's own child first so it is not left running once the pid is overwritten.
    stop();
    pid_ = std::exchange(other.pid_, -1);
    port_ = other.port_;
    base_url_ = std::move(other.base_url_);
    wait_status_ = other.wait_status_;
  }
  return *this;
}

StandinProcess::~StandinProcess() { stop(); }

int StandinProcess::stop() {
  // Also guards pid 0 and -1, which kill would treat as a process group or every process.
  if (pid_ <= 0) return wait_status_;
  kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + kStopGrace;
  int status = 0;
  pid_t done = 0;
  // Polls every 5 ms until the grace runs out; a waitpid error of -1 also ends the loop, skips
  // SIGKILL and leaves the status at -1.
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  if (done == 0) {
    kill(pid_, SIGKILL);
    // After SIGKILL this waits without a limit.
    done = waitpid(pid_, &status, 0);
  }
  pid_ = -1;
  wait_status_ = done > 0 ? status : -1;
  return wait_status_;
}

// Sends the whole answer as one JSON object; a transport failure and any status other than 200
// both become an Error.
Status StandinProcess::script(const std::string& path, int status, const std::string& body,
                              const std::string& content_type, int delay_ms) const {
  const nlohmann::json request = {{"path", path},
                                  {"status", status},
                                  {"content_type", content_type},
                                  {"body", body},
                                  {"delay_ms", delay_ms}};
  auto client = control_client(port_);
  const auto answer = client.Post("/control/script", request.dump(), "application/json");
  if (!answer) return Error{"control request failed: " + httplib::to_string(answer.error())};
  if (answer->status != 200) return Error{"script refused: " + answer->body};
  return {};
}

nlohmann::json StandinProcess::requests() const {
  auto client = control_client(port_);
  const auto answer = client.Get("/control/requests");
  // A failed request and unparseable JSON both give a null JSON value, so callers cannot tell an
  // empty list from a failure.
  if (!answer || answer->status != 200) return nullptr;
  auto list = nlohmann::json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
  return list.is_discarded() ? nlohmann::json() : list;
}

Status StandinProcess::clear_requests() const {
  auto client = control_client(port_);
  // Only 204 counts as success here, unlike the 200 that script expects.
  const auto answer = client.Delete("/control/requests");
  if (!answer) return Error{"control request failed: " + httplib::to_string(answer.error())};
  if (answer->status != 204) return Error{"clearing refused: " + answer->body};
  return {};
}

}  // namespace corvane_desktop::test_support
