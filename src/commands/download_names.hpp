#pragma once
// Where a download is saved: a sanitised base name in the download folder, never over an
// existing file.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane_desktop::commands {

// The last path part of `suggested` ('/' and '\\' both count), without control characters and
// surrounding spaces, at most 200 bytes; "download" when that leaves nothing, "." or "..".
std::string sanitize_download_name(std::string_view suggested);

// folder / the sanitised name, or the first free "name (1).ext", "name (2).ext", ...
std::filesystem::path unique_download_path(const std::filesystem::path& folder,
                                           std::string_view suggested_name);

}  // namespace corvane_desktop::commands
