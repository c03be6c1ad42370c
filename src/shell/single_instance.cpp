/*
 * Keeps one running instance per user and identifier. acquire first tries to hand the launch to a
 * listener on the socket. Only when none answers does it take the flock on a ".lock" file beside
 * the socket, replace any stale socket, bind it and serve it through a GSocketService on the
 * default main context. Each accepted same-user connection is read by a heap Connection that
 * passes itself between read_more and on_read until a full line arrives; the line is then decoded,
 * acknowledged with "ok\n" and given to the shared callback. The Listener's cancellable, shared
 * with every Connection, stops pending reads once the primary is destroyed.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "json/read.hpp"
#include "platform/unique_fd.hpp"
#include "shell/app_folder.hpp"

namespace corvane_desktop::shell {
namespace {

// The whole hand-over, from connecting to the acknowledgement.
constexpr auto kHandOverTimeout = std::chrono::seconds(10);
// Bounds how long acquire keeps retrying while another process holds the lock without listening
// yet; each retry sleeps 50 ms.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr std::string_view kAck = "ok\n";

// errno is read here, so callers must build this text right after the failing call, before
// anything else can change errno.
std::string errno_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path also needs room for the terminating NUL, so a path as long as the array is rejected;
  // the memcpy below copies the NUL too.
  if (path.native().size() >= sizeof(address.sun_path)) {
    return Error{"single-instance socket path is too long: " + path.native()};
  }
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  return address;
}

bool peer_is_same_user(int fd) {
  ucred credentials{};
  socklen_t length = sizeof(credentials);
  // Any failure to read the peer's credentials counts as another user, so the connection is
  // refused.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  return credentials.uid == getuid();
}

using Clock = std::chrono::steady_clock;

// Waits until `fd` is ready for `events`; false once `deadline` has passed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Rounding up keeps a remainder under one millisecond from turning into a zero-timeout poll
    // that would spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{fd, events, 0};
    int n = poll(&ready, 1, static_cast<int>(left));
    if (n > 0) return true;  // also on an error or hang-up, which the next call reports
    // EINTR restarts the wait with the time that is left; any other poll error ends it as not
    // ready.
    if (n < 0 && errno != EINTR) return false;
  }
}

enum class HandOver { kDone, kNoListener };

// Sends `launch` to a running instance, if one listens on `path`.
Result<HandOver> hand_over(const sockaddr_un& address, const SecondLaunch& launch) {
  platform::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Error{errno_text("single-instance socket")};
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    // ENOENT (no socket file) and ECONNREFUSED (a file with no listener) both mean no instance
    // runs, so acquire goes on to the lock; any other failure is an error rather than a reason to
    // become primary.
    if (errno == ENOENT || errno == ECONNREFUSED) return HandOver::kNoListener;
    return Error{errno_text("could not reach the running instance")};
  }
  // Checked before anything is sent, so launch arguments never reach a socket served by another
  // user's process.
  if (!peer_is_same_user(fd.get())) {
    return Error{"the single-instance socket belongs to another user"};
  }
  // One deadline covers both sending and waiting for the acknowledgement, so the whole exchange
  // cannot exceed ten seconds.
  const auto deadline = Clock::now() + kHandOverTimeout;
  const std::string message = encode_launch_message(launch);
  for (std::size_t sent = 0; sent < message.size();) {
    if (!wait_for(fd.get(), POLLOUT, deadline)) {
      return Error{"the running instance did not take the hand-over in time"};
    }
    ssize_t n =
        send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Error{errno_text("could not hand over to the running instance")};
    sent += static_cast<std::size_t>(n);
  }
  std::string answer;
  char chunk[16];
  // Reads until three bytes have arrived, the deadline passes or the peer closes. A reply longer
  // or shorter than kAck fails the comparison below.
  while (answer.size() < kAck.size() && wait_for(fd.get(), POLLIN, deadline)) {
    ssize_t n = recv(fd.get(), chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // Zero means the peer closed, and any error other than those retried above ends reading with
    // what has arrived.
    if (n <= 0) break;
    answer.append(chunk, static_cast<std::size_t>(n));
  }
  if (answer != kAck) return Error{"the running instance did not acknowledge the hand-over"};
  return HandOver::kDone;
}

Result<int> listen_on(const std::filesystem::path& path, const sockaddr_un& address) {
  // We hold the lock, so a socket file left here has no listener.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    return Error{errno_text("could not remove the stale single-instance socket")};
  }
  platform::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return Error{errno_text("single-instance socket")};
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return Error{errno_text("could not bind the single-instance socket")};
  }
  // Nothing can connect before listen(), so the mode is set before anyone can use it.
  if (chmod(path.c_str(), 0600) != 0 || listen(fd.get(), 16) != 0) {
    // The error text is built before unlink runs, so it reports the errno of chmod or listen and
    // not one unlink may set.
    Error error{errno_text("could not listen on the single-instance socket")};
    unlink(path.c_str());
    return error;
  }
  // Ownership of the descriptor passes to the caller; on every earlier return UniqueFd closes it.
  return fd.release();
}

}  // namespace

// The callback is held through a shared_ptr so each Connection keeps it alive even after the
// Listener is gone.
struct SingleInstance::Listener {
  GSocketService* service = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  std::shared_ptr<Callback> callback;

  ~Listener() {
    // Cancelling first makes reads still pending fail, so their Connections free themselves.
    // Handlers are disconnected by this pointer before the service stops, so no incoming
    // connection reaches a Listener being destroyed.
    g_cancellable_cancel(cancellable);
    if (service != nullptr) {
      g_signal_handlers_disconnect_by_data(service, this);
      g_socket_service_stop(service);
      g_socket_listener_close(G_SOCKET_LISTENER(service));
      g_object_unref(service);
    }
    g_object_unref(cancellable);
  }
};

namespace {

// One accepted connection, read asynchronously up to the first newline.
struct Connection {
  // Each Connection owns one reference to `connection` and one to `cancellable`, released by its
  // destructor. `chunk` is the buffer the asynchronous read fills, so the object must live on the
  // heap until on_read runs.
  GSocketConnection* connection;
  GCancellable* cancellable;
  std::shared_ptr<SingleInstance::Callback> callback;
  std::string buffer;
  char chunk[64 * 1024];

  ~Connection() {
    g_object_unref(connection);
    g_object_unref(cancellable);
  }
};

void read_more(Connection* connection);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back ownership of the Connection handed to the read by read_more. Every return that does
  // not release it frees it, which ends the exchange unanswered.
  std::unique_ptr<Connection> connection(static_cast<Connection*>(data));
  // n <= 0 covers end of stream, a read error and cancellation.
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
  if (n <= 0) return;
  // Only the newly appended bytes are searched, because the earlier ones held no newline; with 100
  // bytes buffered and 40 read, the search starts at 100.
  const std::size_t searched = connection->buffer.size();
  connection->buffer.append(connection->chunk, static_cast<std::size_t>(n));
  const std::size_t limit = max_launch_message_size();
  std::size_t newline = connection->buffer.find('\n', searched);
  if (newline == std::string::npos) {
    // An incomplete line keeps reading only while the buffer is under the limit; once it reaches
    // the limit the connection is dropped.
    if (connection->buffer.size() < limit) read_more(connection.release());
    return;
  }
  // A complete line that is longer than the limit is dropped as well.
  if (newline >= limit) return;
  auto launch = decode_launch_message(std::string_view(connection->buffer).substr(0, newline));
  // Checked after decoding, so an instance being destroyed sends no acknowledgement.
  if (!launch || g_cancellable_is_cancelled(connection->cancellable)) return;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection->connection));
  // The acknowledgement is written synchronously on the main context, and the callback runs only
  // once it has been sent.
  if (!g_output_stream_write_all(out, kAck.data(), kAck.size(), nullptr, connection->cancellable,
                                 nullptr)) {
    return;
  }
  // The callback is copied out before the Connection is freed, so the connection closes before the
  // callback runs and the callback survives even if it destroys the SingleInstance.
  auto callback = connection->callback;
  connection.reset();
  if (*callback) (*callback)(std::move(*launch));
}

void read_more(Connection* connection) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection->connection));
  g_input_stream_read_async(in, connection->chunk, sizeof(connection->chunk), G_PRIORITY_DEFAULT,
                            connection->cancellable, on_read, connection);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto* listener = static_cast<SingleInstance::Listener*>(data);
  GSocket* socket = g_socket_connection_get_socket(connection);
  if (!peer_is_same_user(g_socket_get_fd(socket))) return TRUE;
  // The Connection takes its own references, because the service releases its reference to the
  // connection once the signal handlers return.
  read_more(new Connection{G_SOCKET_CONNECTION(g_object_ref(connection)),
                           G_CANCELLABLE(g_object_ref(listener->cancellable)),
                           listener->callback,
                           {},
                           {}});
  return TRUE;
}

}  // namespace

std::string encode_launch_message(const SecondLaunch& launch) {
  nlohmann::json message = {{"args", launch.args}, {"cwd", launch.working_folder}};
  // The replace handler substitutes U+FFFD for invalid UTF-8 instead of throwing. Indent -1 keeps
  // the message on one line, and JSON escapes newlines inside strings, so the appended "\n" is the
  // only one.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<SecondLaunch> decode_launch_message(std::string_view line) {
  // JSON text holds no NUL byte, and the parser would take one for the end of its input.
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  const auto parsed = json_read::parse(line);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& message = *parsed;
  auto args = message.find("args");
  auto cwd = message.find("cwd");
  // Both fields are required and must have the right types; any other fields are ignored.
  if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) {
    return std::nullopt;
  }
  SecondLaunch launch;
  for (const auto& arg : *args) {
    // A single argument that is not a string rejects the whole message.
    if (!arg.is_string()) return std::nullopt;
    launch.args.push_back(arg.get_ref<const std::string&>());
  }
  launch.working_folder = cwd->get_ref<const std::string&>();
  return launch;
}

std::size_t max_launch_message_size() {
  // Linux gives arguments and environment together at most 6 MiB whatever the stack limit;
  // sysconf answers a quarter of the stack limit, which may be unlimited.
  static const std::size_t size = [] {
    constexpr long kLeast = 6L << 20;
    constexpr long kMost = 16L << 20;
    long arg_max = sysconf(_SC_ARG_MAX);
    // If sysconf answers 2 MiB or -1, this clamps to 6 MiB, giving six times 6 MiB plus the path
    // room and 64 bytes. A larger answer from an unlimited stack is capped at 16 MiB. The result
    // is computed once.
    auto room = static_cast<std::size_t>(std::clamp(arg_max, kLeast, kMost));
    // A control byte is written as \u00XX, six bytes; the folder is one path more.
    return 6 * room + 6 * PATH_MAX + 64;
  }();
  return size;
}

SecondLaunch launch_from_argv(int argc, char** argv) {
  SecondLaunch launch;
  // argv[0], the program name, is skipped.
  for (int i = 1; i < argc; ++i) launch.args.emplace_back(argv[i]);
  // g_get_current_dir returns a newly allocated string, which is freed once it has been copied.
  char* cwd = g_get_current_dir();
  launch.working_folder = cwd;
  g_free(cwd);
  return launch;
}

std::filesystem::path single_instance_socket_path(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code error;
  // The runtime folder is used only if it is absolute and an existing directory. The error_code
  // overload makes a failing check fall back to the per-application folder rather than throw.
  if (runtime != nullptr && *runtime == '/' && std::filesystem::is_directory(runtime, error)) {
    return std::filesystem::path(runtime) / (std::string(identifier) + ".sock");
  }
  return per_application_folder() / ("." + std::string(identifier) + ".sock");
}

SingleInstance::SingleInstance(std::filesystem::path socket_path, int lock_fd)
    : socket_path_(std::move(socket_path)), lock_fd_(lock_fd) {}

SingleInstance::~SingleInstance() {
  // The listener goes first, so no connection is served while the socket is removed; closing the
  // lock descriptor last releases the flock.
  listener_.reset();
  // Remove the socket while still holding the lock, so a successor's socket is never removed.
  unlink(socket_path_.c_str());
  if (lock_fd_ >= 0) ::close(lock_fd_);
}

Result<Acquisition> SingleInstance::acquire(std::string_view identifier, const SecondLaunch& launch,
                                            Callback on_second_launch) {
  const std::filesystem::path socket_path = single_instance_socket_path(identifier);
  auto address = socket_address(socket_path);
  if (!address) return Error{address.error()};
  // The lock file sits beside the socket with ".lock" appended, e.g. "<identifier>.sock.lock".
  const std::filesystem::path lock_path = socket_path.native() + ".lock";

  platform::UniqueFd lock;
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  for (;;) {
    // Handing over is retried on every turn, because a process holding the lock may start
    // listening meanwhile, and this launch then hands over to it.
    auto handed = hand_over(*address, launch);
    if (!handed) return Error{handed.error()};
    if (*handed == HandOver::kDone) return Acquisition{Acquisition::Role::kHandedOver, nullptr};

    if (lock.get() < 0) {
      // The lock file is opened once and reused across retries.
      lock.reset(open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
      if (lock.get() < 0) return Error{errno_text("could not open the single-instance lock")};
    }
    // LOCK_NB keeps the wait bounded by the deadline instead of blocking in flock.
    if (flock(lock.get(), LOCK_EX | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      return Error{errno_text("could not take the single-instance lock")};
    }
    // Another first launch holds the lock and is about to listen: try it again shortly.
    if (std::chrono::steady_clock::now() > deadline) {
      return Error{"another instance holds the single-instance lock but does not answer"};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  auto fd = listen_on(socket_path, *address);
  if (!fd) return Error{fd.error()};
  // Built right after listening, so every later failure return runs its destructor, which removes
  // the socket and releases the lock.
  std::unique_ptr<SingleInstance> primary(new SingleInstance(socket_path, lock.release()));
  GError* error = nullptr;
  // On success the GSocket owns the descriptor; on failure it is closed here.
  GSocket* socket = g_socket_new_from_fd(*fd, &error);
  if (socket == nullptr) {
    ::close(*fd);
    std::string message = std::string("single-instance socket: ") + error->message;
    g_error_free(error);
    return Error{message};
  }
  auto listener = std::make_unique<Listener>();
  listener->callback = std::make_shared<Callback>(std::move(on_second_launch));
  listener->service = g_socket_service_new();
  bool added =
      g_socket_listener_add_socket(G_SOCKET_LISTENER(listener->service), socket, nullptr, &error);
  // This function's reference to the socket is dropped whichever way the add went; on a failed add
  // the Listener's destructor closes the service.
  g_object_unref(socket);
  if (!added) {
    std::string message = std::string("single-instance socket: ") + error->message;
    g_error_free(error);
    return Error{message};
  }
  // listener.get() stays valid while listener_ owns it, and the destructor disconnects handlers by
  // this same pointer.
  g_signal_connect(listener->service, "incoming", G_CALLBACK(on_incoming), listener.get());
  g_socket_service_start(listener->service);
  primary->listener_ = std::move(listener);
  return Acquisition{Acquisition::Role::kPrimary, std::move(primary)};
}

}  // namespace corvane_desktop::shell
