// The end of a child process, watched on the main loop through a process descriptor. The
// process is not reaped here: its owner reaps it when told.
#include <glib-unix.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "shell/shell_internal.hpp"

namespace corvane_desktop::shell {
namespace {

struct ChildWatch {
  int fd;
  std::function<void()> ended;
};

gboolean on_child_ended(gint, GIOCondition, gpointer data) {
  static_cast<ChildWatch*>(data)->ended();
  return G_SOURCE_REMOVE;
}

void drop_child_watch(gpointer data) {
  auto* watch = static_cast<ChildWatch*>(data);
  ::close(watch->fd);
  delete watch;
}

}  // namespace

void watch_child_exit(pid_t pid, std::function<void()> ended) {
  // Called through syscall: the C library's own declaration cannot be linked from C++ here.
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  auto* watch = new ChildWatch{fd, std::move(ended)};
  g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, G_IO_IN, on_child_ended, watch, drop_child_watch);
}

}  // namespace corvane_desktop::shell
