#pragma once
// Where the Bridge executable is looked for, and the search itself.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors/result.hpp"

namespace corvane_desktop::bridge {

inline constexpr const char* kBridgeExecutableName = "Aldrem.Bridge";

struct SearchPlaces {
  // The folder that holds "resources/bridge"; none skips the packaged places.
  std::optional<std::filesystem::path> resource_folder;
  // Development build outputs, each a full path of the executable.
  std::vector<std::filesystem::path> development;
};

// The folder of this program's own executable, when it can be read.
std::optional<std::filesystem::path> own_executable_folder();
// The resource folder of this program and the development outputs of the stand-in Bridge
// below the source folder and the current folder.
SearchPlaces system_search_places();

// In this order: `bin_override` (ALDREM_BRIDGE_BIN), accepted whenever something exists
// there; resources/bridge/Aldrem.Bridge; the same name in the sub-folders of
// resources/bridge, the first by path order; the development outputs. Only regular files
// count in the last three.
Result<std::filesystem::path> find_bridge_executable(const std::optional<std::string>& bin_override,
                                                     const SearchPlaces& places);

}  // namespace corvane_desktop::bridge
