/*
 * Finds the Bridge executable by trying an explicit override, then the packaged resource folder
 * and its sub-folders, then development build outputs, and returns the first hit or an error.
 * system_search_places builds the places from this program's own location, read through
 * /proc/self/exe, and from build paths below the compiled-in source folder and the current folder.
 * find_bridge_executable walks them in that order. Apart from the override, a symbolic link never
 * counts as the executable.
 */
#include "bridge/executable_search.hpp"

#include <algorithm>
#include <system_error>

namespace corvane_desktop::bridge {
namespace fs = std::filesystem;
namespace {

// A regular file itself, not a folder and not a symbolic link.
bool is_plain_file(const fs::path& path) {
  // The error is ignored: a path that cannot be examined does not report a regular type, so it is
  // skipped like a missing one.
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular;
}

// Looks one level deep only. A folder that cannot be opened yields nullopt, while an error during
// iteration keeps the candidates found so far.
std::optional<fs::path> first_in_sub_folders(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<fs::path> candidates;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    std::error_code entry_error;
    // A sub-folder reached through a link still counts, but the executable inside it must be a
    // regular file.
    if (!entries->is_directory(entry_error) || entry_error) continue;
    fs::path candidate = entries->path() / kBridgeExecutableName;
    if (is_plain_file(candidate)) candidates.push_back(std::move(candidate));
  }
  if (candidates.empty()) return std::nullopt;
  // Component by component, each name by its bytes: "B" before "a", "v10" before "v9".
  return *std::min_element(candidates.begin(), candidates.end());
}

}  // namespace

std::optional<fs::path> own_executable_folder() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  // Without a readable /proc entry there is no resource folder, and the packaged places are
  // skipped.
  if (error || self.empty()) return std::nullopt;
  return self.parent_path();
}

SearchPlaces system_search_places() {
  SearchPlaces places{own_executable_folder(), {}};
  // This file is src/bridge/executable_search.cpp of the source folder.
  const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
  for (const fs::path& base : {source, fs::path(".")}) {
    for (const char* output : {"resources/bridge", "standins/bridge"}) {
      places.development.push_back(base / "build" / output / kBridgeExecutableName);
    }
  }
  return places;
}

Result<fs::path> find_bridge_executable(const std::optional<std::string>& bin_override,
                                        const SearchPlaces& places) {
  if (bin_override) {
    std::error_code error;
    // Only existence is tested here, so a folder or a link is accepted; an error from exists, or
    // an empty string, counts as missing.
    if (!fs::exists(*bin_override, error)) {
      return Error{"ALDREM_BRIDGE_BIN is set to '" + *bin_override +
                   "' but the file does not exist"};
    }
    return fs::path(*bin_override);
  }
  if (places.resource_folder) {
    const fs::path packaged = *places.resource_folder / "resources" / "bridge";
    // The direct file wins over any copy in a sub-folder.
    if (fs::path direct = packaged / kBridgeExecutableName; is_plain_file(direct)) return direct;
    if (auto nested = first_in_sub_folders(packaged)) return *nested;
  }
  for (const fs::path& candidate : places.development) {
    if (is_plain_file(candidate)) return candidate;
  }
  return Error{
      "Bridge binary not found. Run 'dotnet build' or 'dotnet publish' for Aldrem.Bridge "
      "first."};
}

}  // namespace corvane_desktop::bridge
