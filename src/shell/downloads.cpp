#include "shell/downloads.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "shell/app_folder.hpp"

namespace corvane_desktop::shell {
namespace {

constexpr std::size_t kMaxName = 200;  // leaves room for " (n)" within the usual 255 bytes
constexpr std::size_t kMaxKeptExtension = 20;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Cuts `text` to at most `size` bytes without splitting a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t size) {
  if (text.size() <= size) return text;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return text.substr(0, size);
}

// "name.ext" -> {"name", ".ext"}; a leading or trailing dot starts no extension.
std::pair<std::string_view, std::string_view> split_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {name, {}};
  return {name.substr(0, dot), name.substr(dot)};
}

bool taken(const std::filesystem::path& path) {
  std::error_code error;
  // A dangling symbolic link counts as taken.
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

// What one download needs until it ends; freed with the download's "finished" handler.
struct Watch {
  DownloadEventSink sink;
  std::optional<std::string> error;
};

gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  auto path = unique_download_path(user_download_folder(), suggested ? suggested : "");
  webkit_download_set_allow_overwrite(download, FALSE);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri) webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// The engine emits "finished" after "failed" too: the failure is kept and reported then.
void failed(WebKitDownload*, GError* error, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  if (!watch->error) watch->error = error && error->message ? error->message : "download failed";
}

void finished(WebKitDownload* download, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* url = request ? webkit_uri_request_get_uri(request) : nullptr;
  const char* destination = webkit_download_get_destination(download);
  watch->sink(kDownloadEndedEvent,
              download_ended_payload(
                  url ? url : "", saved_file_name(destination ? destination : ""), watch->error));
}

void delete_watch(gpointer data, GClosure*) { delete static_cast<Watch*>(data); }

}  // namespace

std::string sanitize_download_name(std::string_view suggested) {
  std::string clean;
  for (char c : suggested) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) clean.push_back(c);
  }
  std::string_view name(clean);
  if (std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  while (!name.empty() && is_space(name.front())) name.remove_prefix(1);
  while (!name.empty() && is_space(name.back())) name.remove_suffix(1);
  if (name.empty() || name == "." || name == "..") return "download";
  if (name.size() <= kMaxName) return std::string(name);

  auto [stem, extension] = split_extension(name);
  if (extension.size() > kMaxKeptExtension) extension = {};
  return std::string(cut_utf8(stem, kMaxName - extension.size())) + std::string(extension);
}

std::filesystem::path unique_download_path(const std::filesystem::path& folder,
                                           std::string_view suggested_name) {
  const std::string name = sanitize_download_name(suggested_name);
  std::filesystem::path path = folder / name;
  auto [stem, extension] = split_extension(name);
  for (int n = 1; taken(path); ++n) {
    path = folder / (std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension));
  }
  return path;
}

std::string saved_file_name(std::string_view destination_uri) {
  if (destination_uri.empty()) return {};
  gchar* file = g_filename_from_uri(std::string(destination_uri).c_str(), nullptr, nullptr);
  if (file == nullptr) return {};
  std::string name = std::filesystem::path(file).filename().string();
  g_free(file);
  return name;
}

nlohmann::ordered_json download_ended_payload(std::string_view url, std::string_view file_name,
                                              const std::optional<std::string>& error) {
  nlohmann::ordered_json payload = {
      {"url", url}, {"fileName", file_name}, {"outcome", error ? "failed" : "finished"}};
  if (error) payload["error"] = *error;
  return payload;
}

void handle_download(WebKitDownload* download, DownloadEventSink sink) {
  auto watch = std::make_unique<Watch>(Watch{std::move(sink), std::nullopt});
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(failed), watch.get());
  g_signal_connect_data(download, "finished", G_CALLBACK(finished), watch.release(), delete_watch,
                        GConnectFlags{});
}

}  // namespace corvane_desktop::shell
