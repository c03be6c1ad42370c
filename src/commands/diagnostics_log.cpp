#include "commands/diagnostics_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/brand_folder.hpp"
#include "platform/unique_fd.hpp"

namespace corvane_desktop::commands {
namespace {

// Writes all of `bytes`; answers 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

Status append_diagnostics_log(std::string text) {
  const std::filesystem::path folder = platform::brand_logs_folder();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{"Cannot create log dir: " + platform::os_error_text(error.value())};

  const std::filesystem::path file = folder / "diagnostics.log";
  platform::UniqueFd fd(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) return Error{"Cannot open diagnostics log: " + platform::os_error_text(errno)};

  // One write keeps the text and its line feed together against other appenders.
  text += '\n';
  if (const int failure = write_all(fd.get(), text); failure != 0)
    return Error{"Cannot write diagnostics log: " + platform::os_error_text(failure)};
  return {};
}

}  // namespace corvane_desktop::commands
