#pragma once
// A child process that this program started; closes what it holds when it goes.
#include <sys/types.h>

#include <optional>

namespace corvane_desktop::bridge {

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // -1 once the process has been reaped: its number may then name another process.
  pid_t pid() const { return pid_; }
  // How the process ended, once it has been reaped.
  const std::optional<int>& wait_status() const { return wait_status_; }
  void set_reaped(int wait_status) {
    pid_ = -1;
    wait_status_ = wait_status;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> wait_status_;
};

}  // namespace corvane_desktop::bridge
