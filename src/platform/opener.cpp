#include "platform/opener.hpp"

#include <gio/gio.h>

#include <mutex>

namespace corvane_desktop::platform {
namespace {

std::mutex g_mutex;
Opener g_test_opener;

Status open_with_gio(const std::string& target) {
  std::string uri = target;
  if (!target.empty() && target.front() == '/') {
    gchar* file_uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!file_uri) return Error{"cannot form a file URI for " + target};
    uri = file_uri;
    g_free(file_uri);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no default handler";
    g_clear_error(&error);
    return Error{message};
  }
  return {};
}

}  // namespace

Status open_with_system(std::string_view url_or_path) {
  Opener opener;
  {
    std::lock_guard lock(g_mutex);
    opener = g_test_opener;
  }
  std::string target(url_or_path);
  return opener ? opener(target) : open_with_gio(target);
}

void set_opener_for_tests(Opener opener) {
  std::lock_guard lock(g_mutex);
  g_test_opener = std::move(opener);
}

}  // namespace corvane_desktop::platform
