/*
 * Finds the user's profile folder and builds the brand folder paths below it; it also formats
 * errno values as text. Every path is worked out again at each call, from the environment or the
 * password database.
 */
#include "platform/brand_folder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace corvane_desktop::platform {

std::filesystem::path profile_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int failure = 0;
  // A record larger than the suggested size answers ERANGE: retry with more room.
  for (;;) {
    // getpwuid_r reports failure through its return value, not errno; when the user has no record,
    // `found` stays null.
    failure = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
    // Doubling stops at 1 MiB: from 16384 the buffer doubles six times to 1048576. If ERANGE still
    // comes back, the loop ends with `failure` set and the function falls back to ".".
    if (failure != ERANGE || buffer.size() >= (std::size_t{1} << 20)) break;
    buffer.resize(buffer.size() * 2);
  }
  if (failure == 0 && found && found->pw_dir && *found->pw_dir) return found->pw_dir;
  return ".";
}

std::filesystem::path brand_folder() { return profile_folder() / ".aldrem"; }
std::filesystem::path brand_logs_folder() { return brand_folder() / "logs"; }
std::filesystem::path brand_bridge_folder() { return brand_folder() / "bridge"; }

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

}  // namespace corvane_desktop::platform
