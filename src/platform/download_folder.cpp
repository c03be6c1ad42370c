#include "platform/download_folder.hpp"

#include <glib.h>

#include <cstdlib>

namespace corvane_desktop::platform {
namespace {

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0' && std::filesystem::path(home).is_absolute()) return home;
  return g_get_home_dir();
}

}  // namespace

std::filesystem::path download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path folder = dir != nullptr ? dir : home_folder() / "Downloads";
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

}  // namespace corvane_desktop::platform
