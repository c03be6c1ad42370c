#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/bridge_state.hpp"
#include "bridge/child_spawn.hpp"
#include "bridge/executable_search.hpp"
#include "bridge/http_probe.hpp"
#include "bridge/port_choice.hpp"
#include "bridge/supervisor.hpp"
#include "fake_app.hpp"
#include "platform/opener.hpp"
#include "test_env.hpp"

namespace corvane_desktop::bridge {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeApp;

const fs::path kFakeBridge =
    fs::path(CORVANE_BINARY_DIR) / "tests/fixtures/fake-bridge/fake_bridge";
constexpr const char* kNotFound =
    "Bridge binary not found. Run 'dotnet build' or 'dotnet publish' for Aldrem.Bridge first.";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool running(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// Running and not a zombie: also for a process that is no child of ours.
bool live(pid_t pid) {
  const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
  const auto state_at = stat.rfind(')');
  return state_at != std::string::npos && state_at + 2 < stat.size() && stat[state_at + 2] != 'Z' &&
         stat[state_at + 2] != 'X';
}

// Whether the process is there at all, a zombie too; false once it has been reaped.
bool exists(pid_t pid) { return pid > 0 && fs::exists("/proc/" + std::to_string(pid)); }

// This process's children named `name` (as the kernel shortens it), with their state letter:
// 'Z' for a zombie.
std::map<pid_t, char> our_children(const std::string& name) {
  std::map<pid_t, char> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string number = entry.path().filename().string();
    if (number.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_text(entry.path() / "stat");
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = '?';
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && stat.substr(open + 1, close - open - 1) == name.substr(0, 15)) {
      found[std::stoi(number)] = state;
    }
  }
  return found;
}

// Whether the child has ended, all its threads too, and waits to be reaped (it is left so).
bool waitable(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// A child of this process that sleeps for a minute.
pid_t sleeping_child() {
  std::string program = "/bin/sleep";
  std::string seconds = "60";
  char* argv[] = {program.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A socket on 127.0.0.1 bound to `port` (0: any); with `listening` false nothing can listen
// there, so a request to it is refused.
struct HeldPort {
  int fd = -1;
  std::uint16_t port = 0;
  explicit HeldPort(std::uint16_t wanted, bool listening) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A listener is held even while earlier connections to its port linger in TIME_WAIT (and
    // still keeps every other listener off it); a socket that only binds must not share.
    int on = 1;
    if (listening) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listening && ::listen(fd, 16) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd);
      fd = -1;
      return;
    }
    port = ntohs(address.sin_port);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  ~HeldPort() {
    if (fd >= 0) ::close(fd);
  }
  bool held() const { return fd >= 0; }
};

// A listener on [::1] at `port`; `asked` tells whether a client has connected to it.
struct Listener6 {
  int fd = -1;
  explicit Listener6(std::uint16_t port) {
    fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
                    ::listen(fd, 16) != 0)) {
      ::close(fd);
      fd = -1;
    }
  }
  Listener6(const Listener6&) = delete;
  Listener6& operator=(const Listener6&) = delete;
  ~Listener6() {
    if (fd >= 0) ::close(fd);
  }
  bool held() const { return fd >= 0; }
  bool asked() const {
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) == 1;
  }
};

// This test program, run again with CORVANE_TEST_BRIDGE_HOST naming a file, is the host of a
// Bridge child instead: it starts the Bridge, writes the child's process number to the file
// and waits until it is killed (a minute at most). The tests never run in that process.
constexpr const char* kHostVariable = "CORVANE_TEST_BRIDGE_HOST";

[[maybe_unused]] const bool kRunsAsBridgeHost = [] {
  const char* pid_file = std::getenv(kHostVariable);
  if (pid_file == nullptr) return false;
  auto app = FakeApp::create();
  const HeldPort dead_port(0, false);
  SupervisorSeams seams;
  seams.service_probe_port = dead_port.port;
  seams.places = {std::nullopt, {}};
  seams.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(20ms); };
  pid_t child = -1;
  if (start_bridge(app, seams)) child = app->states().get<BridgeState>().child().pid().value_or(-1);
  const std::string partial = std::string(pid_file) + ".partial";
  std::ofstream(partial) << child;
  std::rename(partial.c_str(), pid_file);
  std::this_thread::sleep_for(60s);
  std::_Exit(0);
}();

// The fake Bridge started by a test itself, as a Bridge that is already running.
class RunningFake {
 public:
  RunningFake(const fs::path& folder, std::uint16_t port, int status = 200)
      : port_file_(folder / ("port-" + std::to_string(counter_++))),
        requests_(port_file_.string() + ".requests") {
    std::vector<std::string> env = {"ALDREM_BRIDGE_PORT=" + std::to_string(port),
                                    "FAKE_BRIDGE_PORT_FILE=" + port_file_.string(),
                                    "FAKE_BRIDGE_REQUEST_LOG=" + requests_.string(),
                                    "FAKE_BRIDGE_STATUS=" + std::to_string(status)};
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = kFakeBridge.string();
    char* argv[] = {program.data(), nullptr};
    if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (pid_ > 0 && !fs::exists(port_file_) && std::chrono::steady_clock::now() < until) {
      int status_code = 0;
      if (waitpid(pid_, &status_code, WNOHANG) == pid_) {
        pid_ = -1;  // could not listen
        return;
      }
      std::this_thread::sleep_for(5ms);
    }
    if (pid_ > 0 && fs::exists(port_file_)) port_ = std::stoi(read_text(port_file_));
  }
  RunningFake(const RunningFake&) = delete;
  RunningFake& operator=(const RunningFake&) = delete;
  ~RunningFake() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool listening() const { return port_ > 0; }
  int port() const { return port_; }
  std::vector<std::string> requests() const { return lines_of(read_text(requests_)); }

 private:
  static inline int counter_ = 0;
  fs::path port_file_;
  fs::path requests_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// A start on a thread of its own whose health loop, at its first pause, waits until the test
// releases it; with `out_of_time`, its 30 seconds are over once released.
class GatedStart {
 public:
  GatedStart(const AppHandlePtr& app, SupervisorSeams seams, bool out_of_time) {
    const auto base = std::chrono::steady_clock::now();
    if (out_of_time) seams.now = [this, base] { return base + (released_ ? 31s : 0s); };
    seams.sleep = [this](std::chrono::milliseconds) {
      paused_ = true;
      const auto until = std::chrono::steady_clock::now() + 20s;
      while (!released_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
      }
    };
    thread_ = std::thread([this, app, seams] { result_ = start_bridge(app, seams); });
  }
  GatedStart(const GatedStart&) = delete;
  GatedStart& operator=(const GatedStart&) = delete;
  ~GatedStart() { (void)release(); }

  bool wait_until_paused() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!paused_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    return paused_;
  }

  // Lets the loop go on and answers how the start ended.
  Status release() {
    released_ = true;
    if (thread_.joinable()) thread_.join();
    return result_;
  }

 private:
  std::atomic<bool> paused_{false};
  std::atomic<bool> released_{false};
  Status result_;
  std::thread thread_;
};

class BridgeSupervisor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kFakeBridge)) << "build the fake_bridge target: " << kFakeBridge;
    ASSERT_FALSE(root_.empty()) << "mkdtemp failed";
    fs::create_directories(home());
    env_.set("HOME", home().string());
    for (const char* name : {"ALDREM_BRIDGE_BIN", "ALDREM_BRIDGE_ENVIRONMENT", "ALDREM_BRIDGE_PORT",
                             "FAKE_BRIDGE_OUTLIVES_PARENT", "ASPNETCORE_ENVIRONMENT",
                             "FAKE_BRIDGE_SAY", "FAKE_BRIDGE_ENV_FILE", "FAKE_BRIDGE_EXIT_CODE",
                             "FAKE_BRIDGE_SILENT", "FAKE_BRIDGE_UNHEALTHY", "FAKE_BRIDGE_STATUS",
                             "FAKE_BRIDGE_REQUEST_LOG", "FAKE_BRIDGE_PORT_FILE"}) {
      env_.unset(name);
    }
    ASSERT_TRUE(dead_port_.held());
    // Tests running side by side would otherwise both find 5102 free, and one's probes would
    // reach the other's child. Held here, or by someone else: the children get system ports.
    port_5102_.emplace(5102, true);
    seams_.now = [] { return std::chrono::steady_clock::now(); };
    seams_.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(20ms); };
    seams_.service_probe_port = dead_port_.port;
    seams_.places = {root_ / "resources-root", {}};
  }

  void TearDown() override {
    stop_bridge(app_);
    platform::set_opener_seams_for_tests({});
  }

  void use_fake_bridge() { env_.set("ALDREM_BRIDGE_BIN", kFakeBridge.string()); }

  fs::path home() const { return root_ / "home"; }
  fs::path log_file() const { return home() / ".aldrem/logs/bridge.log"; }
  BridgeState& state() { return app_->states().get<BridgeState>(); }

  std::optional<pid_t> child_pid() { return state().child().pid(); }

  // The port of a sidecar connection, or 0.
  int sidecar_port() {
    auto connection = state().connection();
    const std::string prefix = "http://127.0.0.1:";
    if (connection.mode != BridgeMode::Sidecar || !connection.api_base.starts_with(prefix)) {
      return 0;
    }
    return std::stoi(connection.api_base.substr(prefix.size()));
  }

  std::string status_text() { return status_json(state().status()).dump(); }
  std::string connection_text() { return connection_json(state().connection()).dump(); }
  std::vector<std::string> event_texts() {
    std::vector<std::string> out;
    for (const auto& event : app_->events()) out.push_back(event.name + " " + event.payload.dump());
    return out;
  }

  void write_discovery(const std::string& text) {
    fs::create_directories(home() / ".aldrem/bridge");
    std::ofstream(home() / ".aldrem/bridge/active.json") << text;
  }

  // The environment the fake Bridge recorded, after a start with FAKE_BRIDGE_ENV_FILE set.
  nlohmann::json recorded_environment(const fs::path& file) {
    return nlohmann::json::parse(read_text(file), nullptr, false);
  }

  std::shared_ptr<FakeApp> app_ = FakeApp::create();
  test_support::TempFolder temp_{"corvane-bridge"};
  fs::path root_ = temp_.path();
  test_support::ScopedEnvironment env_;
  SupervisorSeams seams_;
  HeldPort dead_port_{0, false};
  std::optional<HeldPort> port_5102_;
};

// --- units ---------------------------------------------------------------------------------

// A record made with no member set is the system's: what start_bridge and retry_bridge use
// when given none.
TEST(BridgeSupervisorSeams, ADefaultRecordIsTheSystems) {
  const SupervisorSeams seams;
  ASSERT_TRUE(seams.now);
  ASSERT_TRUE(seams.sleep);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_GE(seams.now(), before);
  EXPECT_EQ(seams.service_probe_port, 5050);
  EXPECT_EQ(seams.preferred_port, kDefaultBridgePort);
  const SearchPlaces system = system_search_places();
  EXPECT_EQ(seams.places.resource_folder, system.resource_folder);
  EXPECT_EQ(seams.places.development, system.development);
}

TEST(BridgeExitText, FromTheWaitStatus) {
  const std::pair<int, const char*> cases[] = {
      {W_EXITCODE(0, 0), "exit code: 0"},
      {W_EXITCODE(1, 0), "exit code: 1"},
      {W_EXITCODE(255, 0), "exit code: 255"},
      {W_EXITCODE(0, SIGKILL), "signal: 9 (SIGKILL)"},
      {W_EXITCODE(0, SIGTERM), "signal: 15 (SIGTERM)"},
      {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, "signal: 11 (SIGSEGV)"},
  };
  for (const auto& [status, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(exit_status_text(status), text);
  }
}

TEST(BridgeChildEnvironment, AddsTheThreeVariablesOverTheHosts) {
  struct Case {
    const char* name;
    std::vector<std::string> host;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"host entries are kept in order",
       {"PATH=/bin", "HOME=/h", "EMPTY=", "NOEQUALS"},
       {"PATH=/bin", "HOME=/h", "EMPTY=", "NOEQUALS", "ALDREM_BRIDGE_PORT=5102",
        "ALDREM_BRIDGE_REGISTRY_MODE=sidecar", "ASPNETCORE_ENVIRONMENT=Production"}},
      {"the host's own values of the three are replaced",
       {"ALDREM_BRIDGE_PORT=1", "ASPNETCORE_ENVIRONMENT=Development",
        "ALDREM_BRIDGE_REGISTRY_MODE=service", "ALDREM_BRIDGE_PORTS=x"},
       {"ALDREM_BRIDGE_PORTS=x", "ALDREM_BRIDGE_PORT=5102", "ALDREM_BRIDGE_REGISTRY_MODE=sidecar",
        "ASPNETCORE_ENVIRONMENT=Production"}},
  };
  unsetenv("ALDREM_BRIDGE_ENVIRONMENT");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> host = c.host;
    std::vector<char*> pointers;
    for (auto& entry : host) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    EXPECT_EQ(bridge_environment(pointers.data(), 5102), c.expected);
  }
}

// The packaged places: resources/bridge/Aldrem.Bridge, then its sub-folders in path order
// (by bytes, not by version or case), then the development outputs.
TEST(BridgeExecutableSearch, Order) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // below the resource folder
    std::vector<std::string> folders;  // below the resource folder
    std::vector<std::string> links;    // symbolic links to a real file
    std::optional<std::string> override;
    std::vector<std::string> development;
    std::string expected;  // a path below the resource folder, or "error: " and the message
  };
  const std::string packaged = "resources/bridge/";
  const Case cases[] = {
      {"the packaged file",
       {packaged + "Aldrem.Bridge", packaged + "a/Aldrem.Bridge"},
       {},
       {},
       std::nullopt,
       {"dev"},
       packaged + "Aldrem.Bridge"},
      {"v10 before v9",
       {packaged + "v9/Aldrem.Bridge", packaged + "v10/Aldrem.Bridge"},
       {},
       {},
       std::nullopt,
       {},
       packaged + "v10/Aldrem.Bridge"},
      {"B before a",
       {packaged + "a/Aldrem.Bridge", packaged + "B/Aldrem.Bridge"},
       {},
       {},
       std::nullopt,
       {},
       packaged + "B/Aldrem.Bridge"},
      {"sub-folders without the file are passed over",
       {packaged + "b/Aldrem.Bridge", packaged + "a/other"},
       {packaged + "0"},
       {},
       std::nullopt,
       {},
       packaged + "b/Aldrem.Bridge"},
      {"a folder of the name is no executable",
       {packaged + "z/Aldrem.Bridge"},
       {packaged + "Aldrem.Bridge", packaged + "a/Aldrem.Bridge"},
       {},
       std::nullopt,
       {},
       packaged + "z/Aldrem.Bridge"},
      {"a symbolic link is no executable",
       {packaged + "z/Aldrem.Bridge"},
       {},
       {packaged + "Aldrem.Bridge"},
       std::nullopt,
       {},
       packaged + "z/Aldrem.Bridge"},
      {"then the first development output that exists",
       {packaged + "Aldrem.Bridge.old", "dev/2/Aldrem.Bridge", "dev/3/Aldrem.Bridge"},
       {},
       {},
       std::nullopt,
       {"dev/1/Aldrem.Bridge", "dev/3/Aldrem.Bridge", "dev/2/Aldrem.Bridge"},
       "dev/3/Aldrem.Bridge"},
      {"the override wins whatever exists",
       {packaged + "Aldrem.Bridge", "mine"},
       {},
       {},
       "mine",
       {},
       "mine"},
      {"an override that is a folder is accepted",
       {packaged + "Aldrem.Bridge"},
       {"folder"},
       {},
       "folder",
       {},
       "folder"},
      {"an override naming nothing ends the search",
       {packaged + "Aldrem.Bridge"},
       {},
       {},
       "missing",
       {},
       "error: ALDREM_BRIDGE_BIN is set to '{root}missing' but the file does not exist"},
      {"nothing anywhere",
       {},
       {packaged + "a"},
       {},
       std::nullopt,
       {"dev/Aldrem.Bridge"},
       std::string("error: ") + kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const test_support::TempFolder folder("corvane-search");
    const fs::path& root = folder.path();
    ASSERT_FALSE(root.empty()) << "mkdtemp failed";
    const std::string prefix = root.string() + "/";
    fs::create_directories(root / "dev");
    std::ofstream(root / "real");
    for (const auto& file : c.files) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file) << "x";
    }
    for (const auto& folder : c.folders) fs::create_directories(root / folder);
    for (const auto& link : c.links) {
      fs::create_directories((root / link).parent_path());
      fs::create_symlink(root / "real", root / link);
    }
    SearchPlaces places{root, {}};
    for (const auto& dev : c.development) places.development.push_back(root / dev);
    std::optional<std::string> override;
    if (c.override) override = prefix + *c.override;

    auto found = find_bridge_executable(override, places);
    std::string expected = c.expected;
    if (auto at = expected.find("{root}"); at != std::string::npos) expected.replace(at, 6, prefix);
    if (expected.starts_with("error: ")) {
      EXPECT_EQ(found ? "found " + found->string() : "error: " + found.error(), expected);
    } else {
      EXPECT_EQ(found ? found->string() : "error: " + found.error(), prefix + expected);
    }
  }
}

TEST(BridgeExecutableSearch, WithoutAResourceFolderOnlyTheOtherPlacesCount) {
  EXPECT_EQ(find_bridge_executable(std::nullopt, {std::nullopt, {}}).error(), kNotFound);
  EXPECT_EQ(find_bridge_executable(std::nullopt, {std::nullopt, {kFakeBridge}}).value(),
            kFakeBridge);
}

// --- the health probe ----------------------------------------------------------------------

// Answers one connection on 127.0.0.1: reads the request head, then hands the socket to
// `answer`. Notes how many bytes of the answer went out before the client left.
class OneAnswerServer {
 public:
  // Writes the answer on the socket; the server closes it after.
  using Answer = std::function<void(int fd, std::atomic<std::size_t>& sent)>;

  explicit OneAnswerServer(Answer answer) : listener_(0, true) {
    thread_ = std::thread([this, answer = std::move(answer)] {
      pollfd waiting{listener_.fd, POLLIN, 0};
      if (::poll(&waiting, 1, 10'000) != 1) return;
      const int fd = ::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      std::string head;
      char buffer[1024];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      answer(fd, sent_);
      ::close(fd);
    });
  }
  OneAnswerServer(const OneAnswerServer&) = delete;
  OneAnswerServer& operator=(const OneAnswerServer&) = delete;
  ~OneAnswerServer() { thread_.join(); }

  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(listener_.port) + "/api/health";
  }
  std::size_t sent() const { return sent_; }

  // Sends all of `bytes`; false once the client has gone.
  static bool send_all(int fd, std::string_view bytes, std::atomic<std::size_t>& sent) {
    while (!bytes.empty()) {
      const ssize_t wrote = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (wrote <= 0) return false;
      sent += static_cast<std::size_t>(wrote);
      bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
  }
  // True once the client has closed its end (or within `wait`, false).
  static bool client_left(int fd, std::chrono::milliseconds wait) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, static_cast<int>(wait.count())) != 1) return false;
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  HeldPort listener_;
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

// The status counts once the answer's head has arrived up to its blank line.
TEST(BridgeHealthProbe, CountsTheStatusOfAWholeHead) {
  struct Case {
    const char* name;
    std::string answer;
    bool healthy;
    bool then_silent = false;  // the server keeps the connection open without a word more
  };
  const Case cases[] = {
      {"200 with a body", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true},
      {"204", "HTTP/1.1 204 No Content\r\n\r\n", true},
      {"299", "HTTP/1.1 299 Whatever\r\nContent-Length: 0\r\n\r\n", true},
      {"200 that closes mid-body",
       "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"success\":tr", true},
      {"200 without headers", "HTTP/1.0 200 OK\r\n\r\n", true},
      {"200 that closes inside its head", "HTTP/1.1 200 OK\r\nContent-Le", false},
      {"only a status line, then silence", "HTTP/1.1 200 OK\r\n", false, true},
      {"a head without its blank line, then silence", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n",
       false, true},
      {"an early hint, then silence", "HTTP/1.1 103 Early Hints\r\n\r\n", false, true},
      {"an early hint, then 200",
       "HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", true},
      {"503", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", false},
      {"300", "HTTP/1.1 300 Multiple Choices\r\nContent-Length: 0\r\n\r\n", false},
      {"an early hint, then the connection closes", "HTTP/1.1 103 Early Hints\r\n\r\n", false},
      {"no HTTP at all", "hello\r\n\r\n", false},
      {"nothing", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = HttpProbe::create(1000ms);
    ASSERT_TRUE(probe);
    OneAnswerServer server([&c](int fd, std::atomic<std::size_t>& sent) {
      if (OneAnswerServer::send_all(fd, c.answer, sent) && c.then_silent) {
        (void)OneAnswerServer::client_left(fd, 10'000ms);
      }
    });
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(probe->succeeds(server.url()), c.healthy);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s) << "the probe waited past its limit";
  }
}

// The probe leaves at the status line: a body that trickles in, or one of a gibibyte, is not
// waited for or downloaded.
TEST(BridgeHealthProbe, DoesNotReadTheBody) {
  constexpr std::size_t kTrickled = 200;  // one byte every 50 ms: ten seconds
  constexpr std::size_t kHuge = std::size_t{1} << 30;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: ";
  struct Case {
    const char* name;
    std::size_t body;
    OneAnswerServer::Answer answer;
  };
  const Case cases[] = {
      {"a trickling body", kTrickled,
       [&](int fd, std::atomic<std::size_t>& sent) {
         if (!OneAnswerServer::send_all(fd, head + std::to_string(kTrickled) + "\r\n\r\n", sent)) {
           return;
         }
         for (std::size_t i = 0; i < kTrickled; ++i) {
           if (OneAnswerServer::client_left(fd, 50ms)) return;
           if (!OneAnswerServer::send_all(fd, "x", sent)) return;
         }
       }},
      {"a gibibyte", kHuge,
       [&](int fd, std::atomic<std::size_t>& sent) {
         if (!OneAnswerServer::send_all(fd, head + std::to_string(kHuge) + "\r\n\r\n", sent)) {
           return;
         }
         const std::string chunk(1 << 20, 'x');
         for (std::size_t done = 0; done < kHuge; done += chunk.size()) {
           if (!OneAnswerServer::send_all(fd, chunk, sent)) return;
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto probe = HttpProbe::create(30'000ms);
    ASSERT_TRUE(probe);
    std::size_t sent_when_answered = 0;
    {
      OneAnswerServer server(c.answer);
      EXPECT_TRUE(probe->succeeds(server.url()));
      sent_when_answered = server.sent();
    }
    // What the socket buffers took in before the probe left, at most.
    EXPECT_LT(sent_when_answered, std::min<std::size_t>(c.body, 64 << 20));
  }
}

// --- start: a child and its health ---------------------------------------------------------

TEST_F(BridgeSupervisor, ChildThatAnswers503ThenOkIsHealthy) {
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_UNHEALTHY", "3");
  env_.set("FAKE_BRIDGE_REQUEST_LOG", (root_ / "requests").string());

  auto started = start_bridge(app_, seams_);

  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-ready null"});
  EXPECT_NE(sidecar_port(), 0) << connection_text();
  // Three answers of 503, one of 200, and no probe after it.
  EXPECT_EQ(lines_of(read_text(root_ / "requests")), std::vector<std::string>(4, "/api/health"));
  auto pid = child_pid();
  ASSERT_TRUE(pid);
  EXPECT_TRUE(running(*pid));
}

TEST_F(BridgeSupervisor, ChildSeesItsPortModeAndEnvironmentName) {
  struct Case {
    const char* name;
    std::optional<std::string> environment_name;
    const char* expected;
  };
  const Case cases[] = {
      {"unset", std::nullopt, "Production"},
      {"set", "Staging", "Staging"},
      {"empty is passed on empty", "", ""},
      {"not UTF-8 counts as unset", "Stag\xFF", "Production"},
  };
  use_fake_bridge();
  // The host's own values of the variables do not reach the child.
  env_.set("ALDREM_BRIDGE_PORT", "1");
  env_.set("ASPNETCORE_ENVIRONMENT", "Development");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / (std::string("env-") + c.name);
    env_.set("FAKE_BRIDGE_ENV_FILE", file.string());
    if (c.environment_name) {
      env_.set("ALDREM_BRIDGE_ENVIRONMENT", *c.environment_name);
    } else {
      env_.unset("ALDREM_BRIDGE_ENVIRONMENT");
    }

    auto started = start_bridge(app_, seams_);

    ASSERT_TRUE(started) << started.error();
    auto seen = recorded_environment(file);
    EXPECT_EQ(seen["ALDREM_BRIDGE_PORT"], std::to_string(sidecar_port()));
    EXPECT_EQ(seen["ALDREM_BRIDGE_REGISTRY_MODE"], "sidecar");
    EXPECT_EQ(seen["ASPNETCORE_ENVIRONMENT"], c.expected);
    stop_bridge(app_);
  }
}

TEST_F(BridgeSupervisor, FreePort5102IsTaken) {
  port_5102_.reset();
  {
    HeldPort probe(5102, true);
    if (!probe.held()) GTEST_SKIP() << "port 5102 is in use on this machine";
  }
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_ENV_FILE", (root_ / "env").string());

  auto started = start_bridge(app_, seams_);

  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(connection_text(), R"({"mode":"sidecar","apiBase":"http://127.0.0.1:5102"})");
  EXPECT_EQ(recorded_environment(root_ / "env")["ALDREM_BRIDGE_PORT"], "5102");
}

TEST_F(BridgeSupervisor, TakenPort5102GivesASystemPort) {
  // Taken by the set-up, or by someone else.
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_ENV_FILE", (root_ / "env").string());

  auto started = start_bridge(app_, seams_);

  ASSERT_TRUE(started) << started.error();
  const int port = sidecar_port();
  EXPECT_NE(port, 0) << connection_text();
  EXPECT_NE(port, 5102);
  EXPECT_EQ(recorded_environment(root_ / "env")["ALDREM_BRIDGE_PORT"], std::to_string(port));
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
}

// A port that nobody listens on, on 127.0.0.1 or on [::1]; 0 when none was found or the
// machine has no IPv6 loopback.
std::uint16_t port_free_on_both() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const HeldPort ipv4(0, true);
    if (ipv4.held() && Listener6(ipv4.port).held()) return ipv4.port;
  }
  return 0;
}

// A listener of someone else's on [::1] at the port that 127.0.0.1 leaves free is never taken
// for the child: the child gets another port, and its probe and connection name 127.0.0.1.
TEST_F(BridgeSupervisor, AListenerOnTheIpv6LoopbackIsNotTakenForTheChild) {
  seams_.preferred_port = port_free_on_both();
  if (seams_.preferred_port == 0) GTEST_SKIP() << "no IPv6 loopback on this machine";
  const Listener6 squatter(seams_.preferred_port);
  ASSERT_TRUE(squatter.held());
  use_fake_bridge();

  auto started = start_bridge(app_, seams_);

  ASSERT_TRUE(started) << started.error();
  EXPECT_FALSE(squatter.asked()) << "a probe went to [::1]";
  const int port = sidecar_port();
  EXPECT_NE(port, 0) << connection_text();
  EXPECT_NE(port, seams_.preferred_port);
}

TEST(BridgePortChoice, APortFreeOnBothLoopbacks) {
  struct Case {
    const char* name;
    bool hold_ipv4;
    bool hold_ipv6;
    bool preferred;  // the preferred port is chosen
  };
  const Case cases[] = {
      {"free on both", false, false, true},
      {"taken on 127.0.0.1", true, false, false},
      {"taken on [::1]", false, true, false},
      {"taken on both", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint16_t preferred = port_free_on_both();
    if (preferred == 0) GTEST_SKIP() << "no IPv6 loopback on this machine";
    auto ipv4 = c.hold_ipv4 ? std::make_unique<HeldPort>(preferred, true) : nullptr;
    auto ipv6 = c.hold_ipv6 ? std::make_unique<Listener6>(preferred) : nullptr;

    auto port = choose_bridge_port(preferred);

    ASSERT_TRUE(port) << port.error();
    EXPECT_EQ(*port == preferred, c.preferred) << *port;
    ipv4.reset();
    ipv6.reset();
    EXPECT_TRUE(HeldPort(*port, true).held());
    EXPECT_TRUE(Listener6(*port).held());
  }
}

TEST_F(BridgeSupervisor, ChildThatExitsFails) {
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_EXIT_CODE", "1");
  const std::string message = "Bridge exited with status: exit code: 1";

  auto started = start_bridge(app_, seams_);

  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), message);
  EXPECT_EQ(status_text(), R"({"type":"Failed","message":")" + message + R"("})");
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-error \"" + message + "\""});
  // The ended child stays in the slot until a stop.
  EXPECT_TRUE(child_pid());
  stop_bridge(app_);
  EXPECT_FALSE(child_pid());
  EXPECT_EQ(status_text(), R"({"type":"Stopped"})");
}

// The limit is tested before each probe and passes only when strictly more than 30 s have
// gone: with probes taking no time, probes at 0, 2, ..., 30 s and the time-out at 32 s.
TEST_F(BridgeSupervisor, ChildThatNeverAnswersTimesOutAndKeepsRunning) {
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_SILENT", "1");
  const auto base = std::chrono::steady_clock::now();
  auto elapsed = std::make_shared<std::chrono::milliseconds>(0);
  auto pauses = std::make_shared<int>(0);
  seams_.now = [base, elapsed] { return base + *elapsed; };
  seams_.sleep = [elapsed, pauses](std::chrono::milliseconds pause) {
    *elapsed += pause;
    ++*pauses;
    std::this_thread::sleep_for(1ms);
  };
  const std::string message = "Health check timed out after 30 seconds";

  auto started = start_bridge(app_, seams_);

  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), message);
  EXPECT_EQ(*pauses, 16);
  EXPECT_EQ(status_text(), R"({"type":"Failed","message":")" + message + R"("})");
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-error \"" + message + "\""});
  auto pid = child_pid();
  ASSERT_TRUE(pid);
  EXPECT_TRUE(running(*pid));
}

TEST_F(BridgeSupervisor, TwoStartsAppendBothOutputsToTheLog) {
  use_fake_bridge();
  fs::create_directories(log_file().parent_path());
  std::ofstream(log_file()) << "earlier\n";

  env_.set("FAKE_BRIDGE_SAY", "first");
  ASSERT_TRUE(start_bridge(app_, seams_));
  stop_bridge(app_);
  env_.set("FAKE_BRIDGE_SAY", "second");
  ASSERT_TRUE(start_bridge(app_, seams_));
  stop_bridge(app_);

  EXPECT_EQ(read_text(log_file()),
            "earlier\nfirst to stdout\nfirst to stderr\nsecond to stdout\nsecond to stderr\n");
}

// A start over a child still in the slot ends and reaps that child: only one Bridge runs.
TEST_F(BridgeSupervisor, StartingOverAnEarlierChildEndsThatChild) {
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t earlier = child_pid().value_or(-1);

  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t later = child_pid().value_or(-1);

  EXPECT_NE(later, earlier);
  EXPECT_TRUE(live(later));
  EXPECT_FALSE(exists(earlier)) << "the displaced child was not ended and reaped";
  EXPECT_EQ(our_children("fake_bridge"), (std::map<pid_t, char>{{later, 'S'}}));
}

TEST(BridgeChildSlot, ReplaceHandsBackTheDisplacedChild) {
  BridgeChild slot;
  const pid_t first = sleeping_child();
  const pid_t second = sleeping_child();
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);

  auto put = slot.replace(ChildProcess(first));
  EXPECT_FALSE(put.displaced);
  auto replaced = slot.replace(ChildProcess(second));

  ASSERT_TRUE(replaced.displaced);
  EXPECT_EQ(replaced.displaced->pid(), first);
  EXPECT_GT(replaced.run, put.run);
  EXPECT_FALSE(slot.holds(put.run));
  EXPECT_TRUE(slot.holds(replaced.run));
  terminate_and_wait(*replaced.displaced);
  EXPECT_FALSE(exists(first));
  auto taken = slot.take();
  ASSERT_TRUE(taken.child);
  terminate_and_wait(*taken.child);
  EXPECT_FALSE(exists(second));
}

// --- start: failures before the child runs -------------------------------------------------

// No child of such a start writes to the log, so the reason is told there, on the terminal and
// in the status.
TEST_F(BridgeSupervisor, FailuresBeforeTheSpawnAreToldInTheStatusTheLogAndTheTerminal) {
  struct Case {
    const char* name;
    std::optional<std::string> bin;  // "{root}" is replaced by the test's folder
    bool logs_is_a_file;
    std::string expected;
  };
  const Case cases[] = {
      {"no executable anywhere", std::nullopt, false, kNotFound},
      {"ALDREM_BRIDGE_BIN naming nothing", "{root}/missing", false,
       "ALDREM_BRIDGE_BIN is set to '{root}/missing' but the file does not exist"},
      {"ALDREM_BRIDGE_BIN not UTF-8 counts as unset", "{root}/\xFF", false, kNotFound},
      {"ALDREM_BRIDGE_BIN naming a folder", "{root}", false,
       "Failed to spawn Bridge: Permission denied (os error 13)"},
      {"logs is a file", kFakeBridge.string(), true,
       "Cannot open log file: Not a directory (os error 20)"},
  };
  const auto fill = [&](std::string text) {
    if (auto at = text.find("{root}"); at != std::string::npos) text.replace(at, 6, root_.string());
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state().set_status(Stopped{});
    state().set_connection({BridgeMode::Service, "http://127.0.0.1:1/"});
    const std::size_t events_before = event_texts().size();
    if (c.bin) {
      env_.set("ALDREM_BRIDGE_BIN", fill(*c.bin));
    } else {
      env_.unset("ALDREM_BRIDGE_BIN");
    }
    fs::remove_all(home() / ".aldrem");
    if (c.logs_is_a_file) {
      fs::create_directories(home() / ".aldrem");
      std::ofstream(home() / ".aldrem/logs") << "not a folder";
    }

    testing::internal::CaptureStderr();
    auto started = start_bridge(app_, seams_);
    const std::string terminal = testing::internal::GetCapturedStderr();

    const std::string message = fill(c.expected);
    const std::string line = "Corvane could not start the Bridge: " + message + "\n";
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), message);
    EXPECT_EQ(status_text(), status_json(Failed{message}).dump());
    const auto events = event_texts();
    EXPECT_EQ(
        std::vector(events.begin() + static_cast<std::ptrdiff_t>(events_before), events.end()),
        std::vector<std::string>{"bridge-error " + nlohmann::json(message).dump()});
    EXPECT_EQ(terminal, line);
    // Where the log cannot be opened, the terminal alone tells it.
    EXPECT_EQ(read_text(log_file()), c.logs_is_a_file ? "" : line);
    EXPECT_NE(sidecar_port(), 0) << connection_text();
    EXPECT_FALSE(child_pid());
  }
}

// --- start: a Bridge that is already running -----------------------------------------------

TEST_F(BridgeSupervisor, DiscoveryFileNamingARunningBridge) {
  struct Case {
    const char* name;
    std::string record;  // "{port}" is replaced by the running Bridge's port
    int answer_status;
    std::vector<std::string> requests;
    std::string connection;  // empty: not used, the start goes on to the sidecar
  };
  const Case cases[] = {
      {"127.0.0.1",
       R"({"apiBase":"http://127.0.0.1:{port}","schemaVersion":1})",
       200,
       {"/api/ai/health"},
       R"({"mode":"service","apiBase":"http://127.0.0.1:{port}"})"},
      {"localhost, array form",
       R"(["http://localhost:{port}",1])",
       200,
       {"/api/ai/health"},
       R"({"mode":"service","apiBase":"http://localhost:{port}"})"},
      {"a trailing slash is kept",
       R"({"apiBase":"http://127.0.0.1:{port}/","schemaVersion":1})",
       200,
       {"//api/ai/health"},
       R"({"mode":"service","apiBase":"http://127.0.0.1:{port}/"})"},
      {"an answer of 404 is passed over",
       R"({"apiBase":"http://127.0.0.1:{port}","schemaVersion":1})",
       404,
       {"/api/ai/health"},
       ""},
      {"capitals are not probed",
       R"({"apiBase":"HTTP://127.0.0.1:{port}","schemaVersion":1})",
       200,
       {},
       ""},
      {"version 2 is not probed",
       R"({"apiBase":"http://127.0.0.1:{port}","schemaVersion":2})",
       200,
       {},
       ""},
      {"a second value is not probed",
       R"({"apiBase":"http://127.0.0.1:{port}","schemaVersion":1} 1)",
       200,
       {},
       ""},
  };
  // A start that goes on ends at the executable search.
  env_.set("ALDREM_BRIDGE_BIN", (root_ / "missing").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunningFake running_bridge(root_, 0, c.answer_status);
    ASSERT_TRUE(running_bridge.listening());
    const auto fill = [&](std::string text) {
      if (auto at = text.find("{port}"); at != std::string::npos) {
        text.replace(at, 6, std::to_string(running_bridge.port()));
      }
      return text;
    };
    app_ = FakeApp::create();
    write_discovery(fill(c.record));

    auto started = start_bridge(app_, seams_);

    EXPECT_EQ(running_bridge.requests(), c.requests);
    EXPECT_FALSE(child_pid());
    if (!c.connection.empty()) {
      ASSERT_TRUE(started) << started.error();
      EXPECT_EQ(connection_text(), fill(c.connection));
      EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
      EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-ready null"});
    } else {
      // It went on to the executable search, which found nothing.
      ASSERT_FALSE(started);
      EXPECT_NE(sidecar_port(), 0) << connection_text();
      EXPECT_EQ(status_text(), status_json(Failed{started.error()}).dump());
      EXPECT_EQ(event_texts(),
                std::vector<std::string>{"bridge-error " + nlohmann::json(started.error()).dump()});
    }
  }
}

TEST_F(BridgeSupervisor, ServiceAnsweringOnPort5050) {
  RunningFake service(root_, 5050);
  if (!service.listening()) GTEST_SKIP() << "port 5050 is in use on this machine";
  seams_.service_probe_port = 5050;
  use_fake_bridge();

  auto started = start_bridge(app_, seams_);

  ASSERT_TRUE(started) << started.error();
  EXPECT_EQ(service.requests(), std::vector<std::string>{"/"});
  EXPECT_EQ(connection_text(), R"({"mode":"service","apiBase":"http://localhost:5000"})");
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-ready null"});
  EXPECT_FALSE(child_pid());
}

// --- stop and retry ------------------------------------------------------------------------

TEST_F(BridgeSupervisor, StopWithoutAChildOnlySetsStopped) {
  state().set_status(Healthy{});
  state().set_connection({BridgeMode::Service, "http://localhost:5000"});

  stop_bridge(app_);

  EXPECT_EQ(status_text(), R"({"type":"Stopped"})");
  EXPECT_EQ(connection_text(), R"({"mode":"service","apiBase":"http://localhost:5000"})");
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(BridgeSupervisor, StopEndsTheChildAndKeepsTheConnection) {
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const std::string connection = connection_text();
  const pid_t pid = child_pid().value_or(-1);

  stop_bridge(app_);

  EXPECT_FALSE(child_pid());
  EXPECT_FALSE(running(pid)) << "the child was killed and reaped";
  EXPECT_EQ(status_text(), R"({"type":"Stopped"})");
  EXPECT_EQ(connection_text(), connection);
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-ready null"});
}

TEST_F(BridgeSupervisor, RetryReplacesAHealthyChild) {
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t earlier = child_pid().value_or(-1);

  auto retried = retry_bridge(app_, seams_);

  ASSERT_TRUE(retried) << retried.error();
  EXPECT_FALSE(running(earlier));
  const pid_t later = child_pid().value_or(-1);
  EXPECT_NE(later, earlier);
  EXPECT_TRUE(running(later));
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
  EXPECT_EQ(event_texts(), (std::vector<std::string>{"bridge-ready null", "bridge-ready null"}));
}

// The page finds a Bridge that the host started offline and asks for a retry: a new child is
// started on the port that the connection names, and answers there.
TEST_F(BridgeSupervisor, RetryAfterTheChildWasKilledStartsANewOne) {
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t killed = child_pid().value_or(-1);
  ASSERT_GT(killed, 0);
  ::kill(killed, SIGKILL);

  auto retried = retry_bridge(app_, seams_);

  ASSERT_TRUE(retried) << retried.error();
  const pid_t started = child_pid().value_or(-1);
  EXPECT_NE(started, killed);
  EXPECT_TRUE(running(started));
  EXPECT_FALSE(running(killed)) << "the killed child was reaped";
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
  ASSERT_NE(sidecar_port(), 0) << connection_text();
  auto probe = HttpProbe::create(2000ms);
  ASSERT_TRUE(probe);
  EXPECT_TRUE(probe->succeeds(state().connection().api_base + "/api/health"));
}

// A retry while the first start still waits for its child: once the retry's child is healthy,
// the first start's health loop, however it ends, leaves the status and the events alone.
TEST_F(BridgeSupervisor, AnEarlierHealthLoopDoesNotOverwriteALaterStart) {
  struct Case {
    const char* name;
    bool kill_first_child;  // else its 30 seconds run out
  };
  const Case cases[] = {{"the first child never answers", false},
                        {"the first child dies before the retry", true}};
  use_fake_bridge();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_ = FakeApp::create();
    env_.set("FAKE_BRIDGE_SILENT", "1");
    GatedStart first(app_, seams_, !c.kill_first_child);
    ASSERT_TRUE(first.wait_until_paused());
    env_.unset("FAKE_BRIDGE_SILENT");
    if (const pid_t pid = child_pid().value_or(-1); c.kill_first_child && pid > 0) {
      ::kill(pid, SIGKILL);
    }

    auto second = retry_bridge(app_, seams_);
    auto first_result = first.release();

    ASSERT_TRUE(second) << second.error();
    EXPECT_FALSE(first_result);
    EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
    EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-ready null"});
    stop_bridge(app_);
  }
}

// A later start that ends before its spawn changes neither the slot nor the status: the first
// start still watches its own child and reports how it ended.
TEST_F(BridgeSupervisor, AStartThatNeverSpawnsLeavesTheEarlierLoopWatchingItsChild) {
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_SILENT", "1");
  GatedStart first(app_, seams_, false);
  ASSERT_TRUE(first.wait_until_paused());
  const pid_t pid = child_pid().value_or(-1);
  ASSERT_GT(pid, 0);
  env_.set("ALDREM_BRIDGE_BIN", (root_ / "missing").string());

  auto later = start_bridge(app_, seams_);
  ::kill(pid, SIGKILL);
  auto first_result = first.release();

  EXPECT_FALSE(later);
  const std::string message = "Bridge exited with status: signal: 9 (SIGKILL)";
  ASSERT_FALSE(first_result);
  EXPECT_EQ(first_result.error(), message);
  EXPECT_EQ(status_text(), R"({"type":"Failed","message":")" + message + R"("})");
  EXPECT_EQ(event_texts(), std::vector<std::string>{"bridge-error \"" + message + "\""});
}

TEST_F(BridgeSupervisor, RetryWithoutAnExecutableAnswersItsMessageAsTheFailedStatus) {
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t earlier = child_pid().value_or(-1);
  env_.unset("ALDREM_BRIDGE_BIN");

  auto retried = retry_bridge(app_, seams_);

  ASSERT_FALSE(retried);
  EXPECT_EQ(retried.error(), kNotFound);
  EXPECT_FALSE(running(earlier));
  EXPECT_FALSE(child_pid());
  EXPECT_EQ(status_text(), status_json(Failed{kNotFound}).dump());
}

// --- the child and its host's lifetime -----------------------------------------------------

// The host is killed without a chance to stop its Bridge: the child ends all the same. The fake
// Bridge is told not to end by itself when its parent goes.
TEST_F(BridgeSupervisor, ChildEndsWhenItsHostIsKilled) {
  use_fake_bridge();
  env_.set("FAKE_BRIDGE_OUTLIVES_PARENT", "1");
  const fs::path pid_file = root_ / "bridge.pid";
  env_.set(kHostVariable, pid_file.string());
  std::string self = "/proc/self/exe";
  char* argv[] = {self.data(), nullptr};
  pid_t host = -1;
  ASSERT_EQ(posix_spawn(&host, self.c_str(), nullptr, nullptr, argv, environ), 0);
  env_.unset(kHostVariable);

  const bool written = eventually([&] { return fs::exists(pid_file); }, 20s);
  const pid_t bridge = written ? std::stoi(read_text(pid_file)) : -1;
  ::kill(host, SIGKILL);
  waitpid(host, nullptr, 0);
  ASSERT_GT(bridge, 0) << "the host did not start its Bridge";

  const bool gone = eventually([&] { return !live(bridge); }, 1000ms);
  if (!gone) ::kill(bridge, SIGKILL);
  EXPECT_TRUE(gone) << "the Bridge child outlived its host";
}

// A start or retry asked for by a thread that ends right after leaves its child running.
TEST_F(BridgeSupervisor, ChildOutlivesTheThreadThatAskedForIt) {
  struct Case {
    const char* name;
    Status (*start)(const AppHandlePtr&, const SupervisorSeams&);
  };
  const Case cases[] = {{"start_bridge", start_bridge}, {"retry_bridge", retry_bridge}};
  use_fake_bridge();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Status started;
    pid_t thread_id = 0;
    std::thread asker([&] {
      thread_id = gettid();
      started = c.start(app_, seams_);
    });
    asker.join();
    ASSERT_TRUE(started) << started.error();
    // Gone from the process: whatever its end sends has been sent.
    const fs::path task = "/proc/self/task/" + std::to_string(thread_id);
    ASSERT_TRUE(eventually([&] { return !fs::exists(task); }, 5s));

    auto probe = HttpProbe::create(2000ms);
    ASSERT_TRUE(probe);
    EXPECT_TRUE(probe->succeeds(state().connection().api_base + "/api/health"));
    EXPECT_TRUE(live(child_pid().value_or(-1)));
  }
}

// --- one Bridge at a time, holding only what is its own ----------------------------------

// Descriptors that the host holds without close-on-exec, as libcurl's sockets and a launching
// shell's leftovers are, never reach the child: it keeps standard input, the log as output and
// error, and nothing else.
TEST_F(BridgeSupervisor, ChildGetsOnlyItsStandardDescriptors) {
  int pipe_ends[2];
  int pair[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int high = ::fcntl(pair[0], F_DUPFD, 900);  // far above the others
  ASSERT_GE(high, 900);
  const fs::path script = root_ / "bridge.sh";
  std::ofstream(script) << "#!/bin/sh\nexec sleep 60\n";
  fs::permissions(script, fs::perms::owner_all);

  auto spawned = spawn_bridge(script, 1, bridge_log_path());
  ASSERT_TRUE(spawned) << spawned.error();
  const std::string proc = "/proc/" + std::to_string(spawned->pid());
  const bool execed = eventually(
      [&] {
        std::error_code error;
        return fs::read_symlink(proc + "/exe", error).filename() == "sleep";
      },
      10s);
  std::map<int, std::string> held;
  for (const auto& entry : fs::directory_iterator(proc + "/fd")) {
    std::error_code error;
    held[std::stoi(entry.path().filename().string())] = fs::read_symlink(entry, error).string();
  }
  std::error_code error;
  const std::string own_input = fs::read_symlink("/proc/self/fd/0", error).string();
  terminate_and_wait(*spawned);
  for (int fd : {pipe_ends[0], pipe_ends[1], pair[0], pair[1], high}) ::close(fd);

  ASSERT_TRUE(execed);
  EXPECT_EQ(held, (std::map<int, std::string>{
                      {0, own_input}, {1, log_file().string()}, {2, log_file().string()}}));
}

// The main loop's watch of the child's end, as the window shell gives it: the test fires the
// watches itself.
class WatchingApp : public FakeApp {
 public:
  void watch_child_exit(pid_t pid, std::function<void()> ended) override {
    std::lock_guard lock(mutex_);
    watches_.emplace_back(pid, std::move(ended));
  }
  std::vector<std::pair<pid_t, std::function<void()>>> watches() {
    std::lock_guard lock(mutex_);
    return watches_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<pid_t, std::function<void()>>> watches_;
};

// A child that ends after its start is reaped when its watch fires, not at the next retry. Its
// end reaches the status only while its health loop runs: once it has answered, nothing
// reports it.
TEST_F(BridgeSupervisor, AChildThatEndsIsReapedWhenItsWatchFires) {
  auto app = std::make_shared<WatchingApp>();
  app_ = app;
  use_fake_bridge();
  ASSERT_TRUE(start_bridge(app_, seams_));
  const pid_t pid = child_pid().value_or(-1);
  const auto watches = app->watches();
  ASSERT_EQ(watches.size(), 1U);
  EXPECT_EQ(watches[0].first, pid);

  ::kill(pid, SIGKILL);
  ASSERT_TRUE(eventually([&] { return waitable(pid); }, 10s));
  watches[0].second();

  EXPECT_FALSE(exists(pid)) << "the ended child is still a zombie";
  EXPECT_EQ(status_text(), R"({"type":"Healthy"})");
  stop_bridge(app_);
  EXPECT_EQ(status_text(), R"({"type":"Stopped"})");
}

// Retries asked for all at once (the page may send many) and starts that overlap them leave
// one running Bridge of ours and no zombie.
TEST_F(BridgeSupervisor, OverlappingRetriesLeaveOneChild) {
  struct Case {
    const char* name;
    bool with_a_start;  // a start (as at start-up) among them; its child may displace a retry's
  };
  const Case cases[] = {{"retries only", false}, {"retries and a start", true}};
  use_fake_bridge();
  constexpr int kRetries = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app_ = FakeApp::create();
    std::vector<Status> answers(kRetries);
    std::vector<std::thread> askers;
    for (int i = 0; i < kRetries; ++i) {
      askers.emplace_back([&, i] { answers[i] = retry_bridge(app_, seams_); });
      if (c.with_a_start && i == kRetries / 2) {
        askers.emplace_back([&] { (void)start_bridge(app_, seams_); });
      }
    }
    for (auto& asker : askers) asker.join();

    for (int i = 0; i < kRetries && !c.with_a_start; ++i) {
      EXPECT_TRUE(answers[i]) << "retry " << i << ": " << answers[i].error();
    }
    const pid_t pid = child_pid().value_or(-1);
    EXPECT_EQ(our_children("fake_bridge"), (std::map<pid_t, char>{{pid, 'S'}}));
    stop_bridge(app_);
    EXPECT_TRUE(our_children("fake_bridge").empty());
  }
}

// --- the log -------------------------------------------------------------------------------

TEST_F(BridgeSupervisor, OpenLogsHandsTheLogPathToTheOpener) {
  std::vector<std::string> opened;
  std::optional<std::string> failure;
  platform::set_opener_seams_for_tests({.open = [&](const std::string& target) -> Status {
    opened.push_back(target);
    if (failure) return Error{*failure};
    return {};
  }});

  EXPECT_TRUE(open_bridge_logs());
  EXPECT_EQ(opened, std::vector<std::string>{log_file().string()});
  EXPECT_TRUE(fs::is_directory(log_file().parent_path()));
  EXPECT_FALSE(fs::exists(log_file()));

  failure = "no application for the file";
  auto refused = open_bridge_logs();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Cannot open log file: no application for the file");
}

TEST_F(BridgeSupervisor, LogPathIsBelowTheBrandFolderEvenWhenItCannotBeCreated) {
  fs::create_directories(home() / ".aldrem");
  std::ofstream(home() / ".aldrem/logs") << "not a folder";
  EXPECT_EQ(bridge_log_path(), log_file());
}

}  // namespace
}  // namespace corvane_desktop::bridge
