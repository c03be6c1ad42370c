/*
 * Saves downloads started in the web view into the user's download folder under a name that does
 * not overwrite an existing file, and tells the page through a sink when each one ends.
 * handle_download connects three handlers. A heap Watch is shared by the failure and finish
 * handlers and keeps the first error. The finish handler's closure owns the Watch and frees it on
 * disconnect. On finish the sink receives the requested URL, the saved file's base name and the
 * outcome.
 */
#include "shell/downloads.hpp"

#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "platform/download_folder.hpp"
#include "shell/app_folder.hpp"

namespace corvane_desktop::shell {
namespace {

// What one download needs until it ends; freed with the download's "finished" handler.
struct Watch {
  DownloadEventSink sink;
  std::optional<std::string> error;
};

// Returning TRUE makes this handler's choice final. If the path cannot be turned into a URI, no
// destination is set here.
gboolean decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  auto path = unique_download_path(platform::download_folder(), suggested ? suggested : "");
  webkit_download_set_allow_overwrite(download, FALSE);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri) webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// The engine emits "finished" after "failed" too: the failure is kept and reported then.
void failed(WebKitDownload*, GError* error, gpointer data) {
  auto* watch = static_cast<Watch*>(data);
  // Only the first error is kept. A null error or message becomes "download failed".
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

std::string saved_file_name(std::string_view destination_uri) {
  if (destination_uri.empty()) return {};
  gchar* file = g_filename_from_uri(std::string(destination_uri).c_str(), nullptr, nullptr);
  if (file == nullptr) return {};
  std::string name = std::filesystem::path(file).filename().string();
  g_free(file);
  return name;
}

// With error "network", this builds {"url":…,"fileName":…,"outcome":"failed","error":"network"}.
// Without an error, "outcome" is "finished" and there is no "error" key.
nlohmann::ordered_json download_ended_payload(std::string_view url, std::string_view file_name,
                                              const std::optional<std::string>& error) {
  nlohmann::ordered_json payload = {
      {"url", url}, {"fileName", file_name}, {"outcome", error ? "failed" : "finished"}};
  if (error) payload["error"] = *error;
  return payload;
}

void handle_download(WebKitDownload* download, DownloadEventSink sink) {
  // The "failed" handler borrows the Watch. Ownership passes to the "finished" closure, whose
  // destroy notify deletes it when that handler is disconnected.
  auto watch = std::make_unique<Watch>(Watch{std::move(sink), std::nullopt});
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(failed), watch.get());
  g_signal_connect_data(download, "finished", G_CALLBACK(finished), watch.release(), delete_watch,
                        GConnectFlags{});
}

}  // namespace corvane_desktop::shell
