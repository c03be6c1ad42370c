#include "bridge/child_process.hpp"

#include <sys/wait.h>

#include <utility>

namespace corvane_desktop::bridge {

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), wait_status_(std::exchange(other.wait_status_, {})) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
    pid_ = std::exchange(other.pid_, -1);
    wait_status_ = std::exchange(other.wait_status_, {});
  }
  return *this;
}

// A child still held here has not been waited for: reap it if it has ended, so it leaves no
// zombie. One still running is left alone.
ChildProcess::~ChildProcess() {
  if (pid_ > 0) waitpid(pid_, nullptr, WNOHANG);
}

}  // namespace corvane_desktop::bridge
