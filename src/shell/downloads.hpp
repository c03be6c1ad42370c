#pragma once
// Where a download is saved (see commands/download_names.hpp) and how the page hears that it
// ended.
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "commands/download_names.hpp"

typedef struct _WebKitDownload WebKitDownload;

namespace corvane_desktop::shell {

// The saving names, shared with the host's own export downloads.
using commands::sanitize_download_name;
using commands::unique_download_path;

// The event the page hears once for every download, when it has ended.
inline constexpr std::string_view kDownloadEndedEvent = "download-ended";

// The base name of the file a destination URI ("file:///…") names; "" when it names none.
std::string saved_file_name(std::string_view destination_uri);

// {"url", "fileName", "outcome": "finished"} or {…, "outcome": "failed", "error"}: `url` is the
// address the page asked for (a blob: URL, say), `fileName` the saved file's base name.
nlohmann::ordered_json download_ended_payload(std::string_view url, std::string_view file_name,
                                              const std::optional<std::string>& error);

using DownloadEventSink =
    std::function<void(std::string_view event, const nlohmann::ordered_json& payload)>;

// Saves `download` into the user's download folder (see unique_download_path) and, when it has
// finished or failed, hands `sink` the download-ended event.
void handle_download(WebKitDownload* download, DownloadEventSink sink);

}  // namespace corvane_desktop::shell
