#pragma once
// A child process that this program started; closes what it holds when it goes.
#include <sys/types.h>

namespace corvane_desktop::bridge {

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // Forgets the process once it has been waited for.
  void release() { pid_ = -1; }

 private:
  pid_t pid_ = -1;
};

}  // namespace corvane_desktop::bridge
