#pragma once
// The user's download folder, and the hidden temporary files an export writes there before it
// gives them their names.
#include <filesystem>
#include <string>
#include <string_view>

namespace corvane_desktop::platform {

// XDG's download folder, else $HOME/Downloads; it may not exist.
std::filesystem::path find_download_folder();

// find_download_folder(), created (mode 0700) when missing.
std::filesystem::path download_folder();

// The template of an export's temporary file in `folder`, for mkostemp: ".corvane-export-XXXXXX".
std::string export_temp_template(const std::filesystem::path& folder);

// Whether `name` has the form export_temp_template gives a file once made: ".corvane-export-"
// and six letters or digits.
bool is_export_temp_name(std::string_view name);

}  // namespace corvane_desktop::platform
