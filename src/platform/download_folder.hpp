#pragma once
// The user's download folder, created when missing.
#include <filesystem>

namespace corvane_desktop::platform {

// XDG's download folder, else $HOME/Downloads.
std::filesystem::path download_folder();

}  // namespace corvane_desktop::platform
