#include "bridge/child_spawn.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "bridge/spawn_thread.hpp"
#include "platform/brand_folder.hpp"
#include "platform/environment.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace corvane_desktop::bridge {
namespace {

// The signal a child gets when the host ends, however it ends: a Bridge may shut down in
// order on it, and one that does not handle it ends at once.
constexpr int kHostGoneSignal = SIGTERM;

// What the child needs between fork and exec, all made before the fork: there it may make only
// async-signal-safe calls.
struct ExecPlan {
  const char* program;
  char* const* argv;
  char* const* envp;
  int out;
  int err;
  int report;    // carries the errno of a child that cannot exec
  pid_t host;    // read before the fork
  int fd_limit;  // above every descriptor the host may hold
};

bool put_on(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Every descriptor above standard error closes at the exec, whether it was made close-on-exec
// or not (libcurl's sockets and what the launching shell left open are not): the report pipe
// still works until then.
bool close_others_at_exec(int fd_limit) {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return true;
  for (int fd = 3; fd < fd_limit; ++fd) {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC) != 0) return false;
  }
  return true;
}

[[noreturn]] void fail_in_child(int report) {
  const int error = errno;
  (void)!::write(report, &error, sizeof error);
  ::_exit(127);
}

// The host's handlers do not run in the child, and SIGPIPE and the host-gone signal act as
// they do by default; the child then starts with an empty signal mask.
[[noreturn]] void run_child(const ExecPlan& plan) {
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction action {};
    if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &action) != 0) continue;
    const bool handled = action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
    if (!handled && sig != SIGPIPE && sig != kHostGoneSignal) continue;
    action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(sig, &action, nullptr);
  }
  if (::prctl(PR_SET_PDEATHSIG, kHostGoneSignal) != 0) fail_in_child(plan.report);
  // The host may have ended before the signal was asked for: then nobody would send it.
  if (::getppid() != plan.host) ::_exit(1);
  if (!put_on(plan.out, STDOUT_FILENO) || !put_on(plan.err, STDERR_FILENO) ||
      !close_others_at_exec(plan.fd_limit)) {
    fail_in_child(plan.report);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  fail_in_child(plan.report);
}

// Forks and execs `plan`; an errno when the fork fails or the child cannot exec.
Result<pid_t> fork_and_exec(ExecPlan plan) {
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return Error{platform::os_error_text(errno)};
  platform::UniqueFd read_end(pipe_ends[0]);
  platform::UniqueFd write_end(pipe_ends[1]);
  plan.report = write_end.get();

  // No signal is handled in the child before its dispositions are reset.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = ::fork();
  if (pid == 0) run_child(plan);
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) return Error{platform::os_error_text(fork_error)};

  // The pipe closes at the exec; an errno arrives only when the child could not get there.
  write_end.reset();
  int child_error = 0;
  ssize_t got;
  do {
    got = ::read(read_end.get(), &child_error, sizeof child_error);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof child_error)) return pid;
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return Error{platform::os_error_text(child_error)};
}

constexpr std::string_view kAdded[] = {"ALDREM_BRIDGE_PORT", "ALDREM_BRIDGE_REGISTRY_MODE",
                                       "ASPNETCORE_ENVIRONMENT"};

bool is_added(std::string_view entry) {
  const std::string_view name = entry.substr(0, entry.find('='));
  for (std::string_view added : kAdded) {
    if (name == added) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> bridge_environment(char* const* host, std::uint16_t port) {
  std::vector<std::string> out;
  for (char* const* entry = host; entry != nullptr && *entry != nullptr; ++entry) {
    if (!is_added(*entry)) out.emplace_back(*entry);
  }
  out.push_back("ALDREM_BRIDGE_PORT=" + std::to_string(port));
  out.push_back("ALDREM_BRIDGE_REGISTRY_MODE=sidecar");
  out.push_back("ASPNETCORE_ENVIRONMENT=" +
                platform::unicode_env("ALDREM_BRIDGE_ENVIRONMENT").value_or("Production"));
  return out;
}

Result<ChildProcess> spawn_bridge(const std::filesystem::path& executable, std::uint16_t port,
                                  const std::filesystem::path& log) {
  const platform::UniqueFd out(
      ::open(log.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (out.get() < 0) return Error{"Cannot open log file: " + platform::os_error_text(errno)};
  const platform::UniqueFd err(::fcntl(out.get(), F_DUPFD_CLOEXEC, 0));
  if (err.get() < 0) return Error{"Cannot clone log handle: " + platform::os_error_text(errno)};

  std::vector<std::string> environment = bridge_environment(environ, port);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = executable.string();
  char* argv[] = {program.data(), nullptr};

  rlimit files{};
  const int fd_limit = ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < (1U << 20)
                           ? static_cast<int>(files.rlim_cur)
                           : (1 << 20);
  Result<pid_t> pid = Error{"the spawn thread cannot be started"};
  const ExecPlan plan{program.c_str(), argv, envp.data(), out.get(),
                      err.get(),       -1,   ::getpid(),  fd_limit};
  // Forked on the long-lived spawn thread: the child's parent-death signal waits for the host.
  if (!run_on_spawn_thread([&] { pid = fork_and_exec(plan); }) || !pid) {
    return Error{"Failed to spawn Bridge: " + pid.error()};
  }
  return ChildProcess(*pid);
}

std::string exit_status_text(int wait_status) {
  if (WIFEXITED(wait_status)) return "exit code: " + std::to_string(WEXITSTATUS(wait_status));
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    std::string text = "signal: " + std::to_string(signal);
    if (const char* name = sigabbrev_np(signal)) text.append(" (SIG").append(name).append(")");
    return text;
  }
  return "wait status: " + std::to_string(wait_status);
}

std::optional<std::string> ended_child_message(ChildProcess& child) {
  if (!child.wait_status()) {
    // A record without a process must not reach waitpid, which would take any child.
    if (child.pid() <= 0)
      return "Error checking Bridge process: " + platform::os_error_text(ECHILD);
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(child.pid(), &status, WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == 0) return std::nullopt;
    if (got < 0) return "Error checking Bridge process: " + platform::os_error_text(errno);
    child.set_reaped(status);
  }
  return "Bridge exited with status: " + exit_status_text(*child.wait_status());
}

void terminate_and_wait(ChildProcess& child) {
  if (child.wait_status() || child.pid() <= 0) return;
  ::kill(child.pid(), SIGKILL);
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(child.pid(), &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got == child.pid()) child.set_reaped(status);
}

}  // namespace corvane_desktop::bridge
