/*
 * Opens a URL or an absolute file path with the desktop's default handler through GIO. A test
 * override, guarded by a mutex, replaces the launcher when it is set.
 */
#include "platform/opener.hpp"

#include <gio/gio.h>

#include <mutex>

namespace corvane_desktop::platform {
namespace {

std::mutex g_mutex;
OpenerSeams g_seams;

Status open_with_gio(const std::string& target) {
  std::string uri = target;
  // Only a leading '/' marks a path; anything else, relative paths included, goes to GIO unchanged
  // as a URI.
  if (!target.empty() && target.front() == '/') {
    gchar* file_uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!file_uri) return Error{"cannot form a file URI for " + target};
    uri = file_uri;
    g_free(file_uri);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    // A false return with no error object still gives a message.
    std::string message = error ? error->message : "no default handler";
    g_clear_error(&error);
    return Error{message};
  }
  return {};
}

}  // namespace

Status open_with_system(std::string_view url_or_path) {
  OpenerSeams seams;
  {
    std::lock_guard lock(g_mutex);
    // The seams are copied under the lock, so the open runs unlocked and a concurrent set cannot
    // change it halfway.
    seams = g_seams;
  }
  std::string target(url_or_path);
  return seams.open ? seams.open(target) : open_with_gio(target);
}

void set_opener_seams_for_tests(OpenerSeams seams) {
  std::lock_guard lock(g_mutex);
  g_seams = std::move(seams);
}

}  // namespace corvane_desktop::platform
