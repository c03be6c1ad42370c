/*
 * Move-only owner of a POSIX file descriptor, closed on destruction or reset; -1 means nothing is
 * held.
 */
#pragma once
// Owns a file descriptor and closes it when it goes.
#include <unistd.h>

#include <utility>

namespace corvane_desktop::platform {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // reset closes the descriptor held so far before taking the other's; the other is left at -1,
    // so it closes nothing.
    reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int get() const { return fd_; }
  // After this call the caller must close the returned descriptor.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace corvane_desktop::platform
