/*
 * Test support that starts a private D-Bus daemon and a gnome-keyring-daemon on it, each as a
 * child process in fresh temporary folders. spawn forks and execs with a chosen environment and
 * descriptors, and ChildProcess reaps or stops the child. KeyringSession::start builds the bus,
 * starts the keyring with a password on its input, then polls over private connections until the
 * Secret Service has an unlocked default collection. KeyringEnvironment holds one session for the
 * test run in current_session and points the process's session bus at it.
 */
#include "keyring_session.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/unique_fd.hpp"

extern char** environ;

namespace corvane_desktop::test_support {
namespace {

using platform::UniqueFd;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kCommandTimeout = std::chrono::seconds(30);

const KeyringSession* current_session = nullptr;

// The process's environment with `changes` applied (nullopt: removed), as NAME=value entries.
std::vector<std::string> environment_with(
    const std::map<std::string, std::optional<std::string>>& changes) {
  // Entries are matched by the text before the first "=". Example: with changes {HOME: "/t/home",
  // SSH_AUTH_SOCK: nullopt}, the old HOME and SSH_AUTH_SOCK entries are dropped and only
  // HOME=/t/home is appended.
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (!changes.count(text.substr(0, text.find('=')))) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

// The pointers point into texts, which must stay alive and unchanged until execve; the trailing
// null ends the array as execve requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

struct Redirections {
  int in = -1;         // -1: /dev/null
  int out = -1;        // -1: /dev/null
  int err = -1;        // -1: /dev/null
  int keep_as_3 = -1;  // handed to the child as descriptor 3
};

// The program's path: as given when it holds a slash, else the first match on PATH.
std::string program_path(const std::string& name) {
  // An empty PATH entry stands for the current folder, and without PATH "/usr/bin:/bin" is
  // searched. When nothing is executable the name is returned as is, so execve fails and the child
  // exits with 127.
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

// Starts `argv` (found on PATH). The child gets SIGTERM when this thread ends, however it ends.
Result<ChildProcess> spawn(std::vector<std::string> argv, std::vector<std::string> env,
                           Redirections io) {
  const std::string program = program_path(argv.at(0));
  std::vector<char*> args = pointers(argv);
  std::vector<char*> envp = pointers(env);
  // Every end left unset shares this one read-write /dev/null descriptor; O_CLOEXEC keeps it out
  // of the child except through the copies made by dup2.
  UniqueFd null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
  const int in = io.in >= 0 ? io.in : null_fd.get();
  const int out = io.out >= 0 ? io.out : null_fd.get();
  const int err = io.err >= 0 ? io.err : null_fd.get();
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) return Error{"fork failed"};
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Compares against the pid taken before fork: if the parent died before prctl ran, no death
    // signal would ever come, so the child exits instead of running on.
    if (::getppid() != parent) ::_exit(127);
    // dup2 clears close-on-exec on 0, 1 and 2, so these survive execve while the original pipe
    // ends, opened with O_CLOEXEC, are closed.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    // dup2 onto the same descriptor changes nothing, so when the end already is 3 its
    // close-on-exec flag is cleared by hand.
    if (io.keep_as_3 == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else if (io.keep_as_3 >= 0 && ::dup2(io.keep_as_3, 3) < 0) {
      ::_exit(127);
    }
    ::execve(program.c_str(), args.data(), envp.data());
    ::_exit(127);
  }
  // The parent returns at once; a failed exec shows only as the child's exit status 127.
  return ChildProcess(pid);
}

Result<std::pair<UniqueFd, UniqueFd>> make_pipe() {
  int fds[2];
  // Both ends close on exec, so a child keeps only the ends passed through dup2, and end-of-file
  // arrives once those copies close.
  if (::pipe2(fds, O_CLOEXEC) != 0) return Error{"pipe failed"};
  return std::pair{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads up to a line break or the end, for at most `timeout`.
std::string read_line(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // One millisecond more than what is left keeps the last wait from being 0. A timeout or an
    // error ends the read with whatever was gathered.
    if (::poll(&entry, 1, static_cast<int>(left.count()) + 1) <= 0) break;
    char c;
    // One byte per read, so nothing after the line break is taken from the descriptor.
    if (::read(fd, &c, 1) != 1 || c == '\n') break;
    line.push_back(c);
  }
  return line;
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};

using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

// A connection of its own to the bus, so that the process's shared session-bus connection is not
// formed here; closed when it goes.
struct PrivateConnection {
  // A failed connect leaves bus null and fills error; MESSAGE_BUS_CONNECTION makes GLib register
  // with the bus before the connection is used.
  explicit PrivateConnection(const std::string& address, GError** error)
      : bus(g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, error)) {}
  ~PrivateConnection() {
    if (bus) g_dbus_connection_close_sync(bus.get(), nullptr, nullptr);
  }
  PrivateConnection(const PrivateConnection&) = delete;
  PrivateConnection& operator=(const PrivateConnection&) = delete;

  Connection bus;
};

// Whether the Secret Service on the bus has an unlocked default collection.
std::optional<std::string> secret_service_problem(const std::string& address) {
  // Answers nullopt once the default collection exists and is unlocked, and otherwise a text
  // naming the first problem met. Each D-Bus call waits at most 1000 ms.
  GError* error = nullptr;
  PrivateConnection connection(address, &error);
  GDBusConnection* bus = connection.bus.get();
  const auto take_error = [&error] {
    std::string message = error->message;
    g_clear_error(&error);
    return message;
  };
  if (bus == nullptr) return take_error();
  std::optional<std::string> problem;
  GVariant* alias = g_dbus_connection_call_sync(
      bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
      "ReadAlias", g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
      1000, nullptr, &error);
  if (alias == nullptr) {
    problem = take_error();
  } else {
    const gchar* path = nullptr;
    g_variant_get(alias, "(&o)", &path);
    GVariant* locked = nullptr;
    // ReadAlias answers the object path "/" when no collection carries the default alias.
    if (std::string_view(path) == "/") {
      problem = "no default collection yet";
    } else if ((locked = g_dbus_connection_call_sync(
                    bus, "org.freedesktop.secrets", path, "org.freedesktop.DBus.Properties", "Get",
                    g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"),
                    G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, &error)) ==
               nullptr) {
      problem = take_error();
    } else {
      GVariant* value = nullptr;
      g_variant_get(locked, "(v)", &value);
      if (g_variant_get_boolean(value)) problem = "the default collection is locked";
      g_variant_unref(value);
      g_variant_unref(locked);
    }
    g_variant_unref(alias);
  }
  return problem;
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held before is stopped first, so assigning over a running child does not leave it
    // unreaped.
    stop();
    pid_ = std::exchange(other.pid_, -1);
  }
  return *this;
}

// waitpid with WNOHANG returns 0 while the child runs. Any other result, an exit it just reaped or
// an error, clears pid_, so later calls answer false without waiting again.
bool ChildProcess::running() {
  if (pid_ < 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

int ChildProcess::wait() {
  int status = 0;
  if (pid_ >= 0) ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

void ChildProcess::kill() {
  if (!running()) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// SIGTERM comes first, then up to 3 s of checks every 10 ms; SIGKILL and a blocking reap follow
// only if the child is still there.
void ChildProcess::stop() {
  if (!running()) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(3);
  while (Clock::now() < deadline) {
    if (!running()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

Result<std::unique_ptr<PrivateBus>> PrivateBus::start() {
  std::unique_ptr<PrivateBus> bus(new PrivateBus());
  const std::filesystem::path& folder = bus->folder_.path();
  if (folder.empty()) return Error{"no temporary folder for the bus"};
  std::filesystem::create_directory(folder / "services");
  // The configuration makes the daemon listen in the temporary folder, look for services in its
  // services subfolder, and let any connection own any name and send anywhere.
  std::ofstream(folder / "bus.conf")
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:dir="
      << folder.string()
      << "</listen>\n"
         "  <servicedir>"
      << (folder / "services").string()
      << "</servicedir>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";

  auto address_pipe = make_pipe();
  if (!address_pipe) return Error{address_pipe.error()};
  auto& [read_end, write_end] = address_pipe.value();
  // --print-address=3 makes the daemon write its address to descriptor 3, which spawn fills with
  // the pipe's write end.
  auto daemon = spawn({"dbus-daemon", "--config-file=" + (folder / "bus.conf").string(), "--nofork",
                       "--print-address=3"},
                      environment_with({}), {.keep_as_3 = write_end.get()});
  if (!daemon) return Error{daemon.error()};
  bus->daemon_ = std::move(daemon).value();
  // The parent's copy of the write end is closed so that, if the daemon dies before printing,
  // read_line sees end of input rather than waiting out the whole timeout.
  write_end.reset();
  bus->address_ = read_line(read_end.get(), kStartTimeout);
  // Any text that does not start with "unix:", including the empty text read after a timeout,
  // counts as no address. The daemon is then stopped as bus is destroyed.
  if (bus->address_.rfind("unix:", 0) != 0) return Error{"dbus-daemon reported no address"};
  return bus;
}

PrivateBus::~PrivateBus() { daemon_.stop(); }

Result<std::unique_ptr<KeyringSession>> KeyringSession::start() {
  std::unique_ptr<KeyringSession> session(new KeyringSession());
  auto bus = PrivateBus::start();
  if (!bus) return Error{bus.error()};
  session->bus_ = std::move(bus).value();

  const std::filesystem::path& folder = session->folder_.path();
  if (folder.empty()) return Error{"no temporary folder for the keyring"};
  // The keyring daemon sees the private bus and none of the outer session's keyring control or SSH
  // agent variables.
  std::map<std::string, std::optional<std::string>> changes = {
      {"DBUS_SESSION_BUS_ADDRESS", session->bus_address()},
      {"GNOME_KEYRING_CONTROL", std::nullopt},
      {"SSH_AUTH_SOCK", std::nullopt},
  };
  // Each variable gets its own subfolder with owner-only access (0700), so home, data, config,
  // cache and runtime folders all lie inside the temporary folder.
  for (const auto& [name, sub] :
       {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
        std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_CACHE_HOME", "cache"},
        std::pair{"XDG_RUNTIME_DIR", "run"}}) {
    std::filesystem::create_directory(folder / sub);
    std::filesystem::permissions(folder / sub, std::filesystem::perms::owner_all);
    changes[name] = (folder / sub).string();
  }

  const std::filesystem::path log_path = folder / "keyring.log";
  // The daemon's stdout and stderr go to this file, which is quoted in the error if the Secret
  // Service never comes up.
  UniqueFd log(::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  auto password_pipe = make_pipe();
  if (log.get() < 0 || !password_pipe) return Error{"cannot prepare the keyring daemon"};
  auto& [read_end, write_end] = password_pipe.value();
  auto daemon =
      spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
            environment_with(changes), {.in = read_end.get(), .out = log.get(), .err = log.get()});
  if (!daemon) return Error{daemon.error()};
  session->daemon_ = std::move(daemon).value();
  read_end.reset();
  // The daemon reads the password up to the end of its input.
  constexpr std::string_view kPassword = "test";
  if (::write(write_end.get(), kPassword.data(), kPassword.size()) !=
      static_cast<ssize_t>(kPassword.size())) {
    return Error{"cannot hand the password to the keyring daemon"};
  }
  // Closing the last write end gives the daemon its end of input, and with it the whole password.
  write_end.reset();

  const auto deadline = Clock::now() + kStartTimeout;
  std::optional<std::string> problem;
  // Polls every 20 ms over a new private connection each time. It gives up once the daemon has
  // exited or 15 s have passed, quoting the last problem and the daemon's log.
  while ((problem = secret_service_problem(session->bus_address()))) {
    if (!session->daemon_.running() || Clock::now() > deadline) {
      return Error{"the Secret Service did not come up (" + *problem + "); its log:\n" +
                   file_text(log_path)};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return session;
}

KeyringSession::~KeyringSession() {
  // The keyring daemon is stopped while its bus is still up; bus_.reset() then ends the
  // dbus-daemon.
  daemon_.stop();
  bus_.reset();
}

void KeyringEnvironment::SetUp() {
  auto session = KeyringSession::start();
  // On failure ASSERT_TRUE returns from SetUp and leaves current_session null, so TearDown does
  // nothing.
  ASSERT_TRUE(session.ok()) << session.error();
  // Ownership moves to the raw global so that the static session() can hand it to tests; TearDown
  // deletes it.
  current_session = session.value().release();
  environment_.emplace();
  environment_->set("DBUS_SESSION_BUS_ADDRESS", current_session->bus_address());
  // It is made after DBUS_SESSION_BUS_ADDRESS is set above, so the process's shared session
  // connection goes to the private bus.
  shared_bus_.emplace();
}

void KeyringEnvironment::TearDown() {
  if (current_session == nullptr) return;
  // The session goes first, so the daemons stop while the shared connection is still held; that
  // connection was told not to end the process when its bus closes.
  delete current_session;
  current_session = nullptr;
  shared_bus_.reset();
  environment_.reset();
}

const KeyringSession* KeyringEnvironment::session() { return current_session; }

SharedBusConnection::SharedBusConnection() {
  // g_bus_get_sync answers the process's shared session connection, which by default makes GLib
  // exit the process when it closes. Ending the private bus closes it, so exit-on-close is turned
  // off.
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection_ != nullptr) g_dbus_connection_set_exit_on_close(connection_, FALSE);
}

SharedBusConnection::~SharedBusConnection() {
  if (connection_ != nullptr) g_object_unref(connection_);
}

// Counts the child nodes that introspection shows under the Secret Service's session path, where
// the standard places open session objects. The call waits at most 5000 ms.
Result<std::size_t> open_secret_sessions(const std::string& address) {
  GError* error = nullptr;
  PrivateConnection connection(address, &error);
  GVariant* answer =
      connection.bus
          ? g_dbus_connection_call_sync(
                connection.bus.get(), "org.freedesktop.secrets", "/org/freedesktop/secrets/session",
                "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, G_VARIANT_TYPE("(s)"),
                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error)
          : nullptr;
  if (answer == nullptr) {
    Error failure{error->message};
    g_clear_error(&error);
    return failure;
  }
  const gchar* xml = nullptr;
  g_variant_get(answer, "(&s)", &xml);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, &error);
  g_variant_unref(answer);
  if (node == nullptr) {
    Error failure{error->message};
    g_clear_error(&error);
    return failure;
  }
  std::size_t sessions = 0;
  // node->nodes may be null when there are no children, which counts as 0.
  for (GDBusNodeInfo** child = node->nodes; child != nullptr && *child != nullptr; ++child) {
    ++sessions;
  }
  g_dbus_node_info_unref(node);
  return sessions;
}

CommandResult run_command(const std::vector<std::string>& argv, std::string_view input) {
  CommandResult result;
  auto in_pipe = make_pipe();
  auto out_pipe = make_pipe();
  if (!in_pipe || !out_pipe) return result;
  auto child = spawn(
      argv, environment_with({}),
      {.in = in_pipe->first.get(), .out = out_pipe->second.get(), .err = out_pipe->second.get()});
  if (!child) return result;
  // The parent closes the child's ends, so the output pipe reaches end of file once the child and
  // anything it started have closed theirs.
  in_pipe->first.reset();
  out_pipe->second.reset();
  // Input goes in one write before any output is read; closing the write end afterwards gives the
  // child end of input.
  if (!input.empty()) {
    [[maybe_unused]] const auto written =
        ::write(in_pipe->second.get(), input.data(), input.size());
  }
  in_pipe->second.reset();

  const auto deadline = Clock::now() + kCommandTimeout;
  char buffer[4096];
  while (Clock::now() < deadline) {
    pollfd entry{out_pipe->first.get(), POLLIN, 0};
    // Waits of 100 ms keep the deadline checked, and a read of 0 or an error ends the loop.
    if (::poll(&entry, 1, 100) == 0) continue;
    const ssize_t got = ::read(out_pipe->first.get(), buffer, sizeof buffer);
    if (got <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(got));
  }
  if (Clock::now() >= deadline) return result;  // the child is stopped as it goes
  const int status = child->wait();
  // exit_code is set only for a normal exit; a child ended by a signal leaves it as it was.
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace corvane_desktop::test_support
