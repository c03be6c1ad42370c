#include "bridge/child_spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/brand_folder.hpp"
#include "platform/environment.hpp"
#include "platform/unique_fd.hpp"

extern char** environ;

namespace corvane_desktop::bridge {
namespace {

class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributes_ok_ = posix_spawnattr_init(&attributes_) == 0;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ok_) posix_spawnattr_destroy(&attributes_);
  }

  // Standard output and error on the two log descriptors; the child starts with an empty
  // signal mask and default dispositions, whatever the host has set for itself.
  int prepare(int out, int err) {
    if (!actions_ok_ || !attributes_ok_) return ENOMEM;
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    for (int rc :
         {posix_spawn_file_actions_adddup2(&actions_, out, STDOUT_FILENO),
          posix_spawn_file_actions_adddup2(&actions_, err, STDERR_FILENO),
          posix_spawnattr_setsigmask(&attributes_, &none),
          posix_spawnattr_setsigdefault(&attributes_, &defaults),
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)}) {
      if (rc != 0) return rc;
    }
    return 0;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actions_ok_ = false;
  bool attributes_ok_ = false;
};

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

  SpawnSetup setup;
  int rc = setup.prepare(out.get(), err.get());
  pid_t pid = -1;
  if (rc == 0) {
    rc = posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv, envp.data());
  }
  if (rc != 0) return Error{"Failed to spawn Bridge: " + platform::os_error_text(rc)};
  return ChildProcess(pid);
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
