/*
 * Finds the per-application configuration folder and writes files there atomically: each write
 * goes to a hidden mkstemp file that is then renamed over the target. atomic_write_target maps
 * those temporary names back to the file they were for. remove_atomic_write_leftovers uses it at
 * start to delete the ones an interrupted write left behind.
 */
#include "shell/app_folder.hpp"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/app_config.hpp"
#include "platform/temp_files.hpp"

namespace corvane_desktop::shell {
namespace {

// The temporary file's suffix; g_mkstemp replaces the six X with letters and digits.
constexpr std::string_view kTempSuffix = ".XXXXXX";

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // An unset, empty or relative value counts as absent, so each caller falls back.
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

std::filesystem::path home_folder() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  return g_get_home_dir();
}

}  // namespace

std::filesystem::path per_application_folder() {
  // GLib caches its user folders for the life of the process; read the environment ourselves.
  std::filesystem::path base = absolute_env("XDG_CONFIG_HOME");
  if (base.empty()) base = home_folder() / ".config";
  std::filesystem::path folder = base / std::string(config::kIdentifier);
  // A failure to create the folder is not reported here; a later write into it fails instead.
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

Status write_file_atomically(const std::filesystem::path& file, std::string_view contents) {
  auto failure = [&file](int error) {
    return Error{"cannot write " + file.string() + ": " + std::strerror(error)};
  };
  std::string temp =
      (file.parent_path() / ("." + file.filename().string() + std::string(kTempSuffix))).string();
  // For "/cfg/store.json" the template is "/cfg/.store.json.XXXXXX", in the same folder so the
  // rename stays on one file system; g_mkstemp_full fills in the X in place and creates the file
  // with mode 0600.
  int fd = g_mkstemp_full(temp.data(), O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return failure(errno);
  int error = 0;
  // Loops until every byte is written and retries after EINTR; after a short write it carries on
  // from where it stopped.
  for (std::size_t done = 0; error == 0 && done < contents.size();) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  // The data is flushed before the rename, so the new name never points at contents still only in
  // memory.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // Only the first error is kept: a close failure is recorded only when nothing failed before it.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp.c_str(), file.c_str()) != 0) error = errno;
  // On any failure the temporary file is unlinked and the target is left as it was.
  if (error == 0) return {};
  ::unlink(temp.c_str());
  return failure(error);
}

std::optional<std::string> atomic_write_target(std::string_view name) {
  // ".", at least one character of the target, then the suffix.
  if (name.size() < 2 + kTempSuffix.size() || name.front() != '.') return std::nullopt;
  const std::string_view suffix = name.substr(name.size() - kTempSuffix.size());
  // For ".store.json.a1B2c3" the suffix ".a1B2c3" passes and the target is "store.json".
  if (suffix.front() != '.' || !platform::is_mkstemp_letters(suffix.substr(1))) {
    return std::nullopt;
  }
  std::string target(name.substr(1, name.size() - 1 - kTempSuffix.size()));
  // Rejects targets that name something other than a file in the folder, such as ".." from
  // "....abcdef".
  if (target == "." || target == ".." || target.find('/') != std::string::npos) return std::nullopt;
  return target;
}

void remove_atomic_write_leftovers(const std::filesystem::path& folder,
                                   const std::function<bool(std::string_view target)>& ours) {
  platform::for_each_plain_file(folder, [&](const std::filesystem::path& path) {
    const auto target = atomic_write_target(path.filename().string());
    std::error_code ignored;
    // Removal errors are ignored: a file that cannot be deleted stays, and the sweep goes on.
    if (target && ours(*target)) std::filesystem::remove(path, ignored);
  });
}

}  // namespace corvane_desktop::shell
