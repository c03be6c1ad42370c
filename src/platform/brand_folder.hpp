#pragma once
// The per-user brand folder `.aldrem`, shared with the Bridge: "logs" and "bridge" below it.
#include <filesystem>
#include <string>

namespace corvane_desktop::platform {

// The user's profile folder: $HOME, else the password database, else "." (applied anew at
// every call; nothing is cached).
std::filesystem::path profile_folder();
std::filesystem::path brand_folder();
std::filesystem::path brand_logs_folder();
std::filesystem::path brand_bridge_folder();

// An operating-system error as text: "<strerror> (os error <errno>)".
std::string os_error_text(int error_number);

}  // namespace corvane_desktop::platform
