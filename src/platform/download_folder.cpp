/*
 * Finds the download folder through GLib's XDG lookup and names the hidden temporary files an
 * export makes there. is_export_temp_name later recognises those files by the prefix and the six
 * characters mkstemp puts in.
 */
#include "platform/download_folder.hpp"

#include <glib.h>

#include <cstdlib>

#include "platform/temp_files.hpp"

namespace corvane_desktop::platform {
namespace {

constexpr std::string_view kExportTempPrefix = ".corvane-export-";
constexpr std::size_t kExportTempLetters = 6;

std::filesystem::path home_folder() {
  const char* home = std::getenv("HOME");
  // A relative $HOME is ignored, so the fallback never resolves against the current directory;
  // GLib's own home lookup takes over.
  if (home != nullptr && *home != '\0' && std::filesystem::path(home).is_absolute()) return home;
  return g_get_home_dir();
}

}  // namespace

std::filesystem::path find_download_folder() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  return dir != nullptr ? std::filesystem::path(dir) : home_folder() / "Downloads";
}

std::filesystem::path download_folder() {
  std::filesystem::path folder = find_download_folder();
  // The result of g_mkdir_with_parents is not checked, so the path is returned even when the
  // folder could not be made.
  g_mkdir_with_parents(folder.c_str(), 0700);
  return folder;
}

std::string export_temp_template(const std::filesystem::path& folder) {
  // With folder "/home/u/Downloads" this gives "/home/u/Downloads/.corvane-export-XXXXXX".
  return (folder / (std::string(kExportTempPrefix) + std::string(kExportTempLetters, 'X')))
      .string();
}

bool is_export_temp_name(std::string_view name) {
  if (!name.starts_with(kExportTempPrefix)) return false;
  name.remove_prefix(kExportTempPrefix.size());
  // Exactly six characters must remain: ".corvane-export-abc123" matches,
  // ".corvane-export-abc1234" does not.
  return is_mkstemp_letters(name);
}

}  // namespace corvane_desktop::platform
