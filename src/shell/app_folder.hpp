#pragma once
// The per-user folders the shell keeps its files in, and how it writes its files there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "errors/result.hpp"

namespace corvane_desktop::shell {

// $XDG_CONFIG_HOME/<identifier>/ (else $HOME/.config/<identifier>/), created with mode 0700
// when missing. The environment is read at each call.
std::filesystem::path per_application_folder();

// Replaces `file` with `contents` (mode 0600) through a temporary file and a rename, so a
// reader sees the old or the new contents, never a part.
Status write_file_atomically(const std::filesystem::path& file, std::string_view contents);

// The name of the file whose temporary file `name` is, when `name` has the form that
// write_file_atomically gives them: ".", the file's name, "." and six letters or digits.
std::optional<std::string> atomic_write_target(std::string_view name);

// Removes the temporary files that writes cut short (the process killed between creating and
// renaming one) left directly in `folder`: regular files only, and only those whose target
// `ours` accepts. Call at start, before this process writes there.
void remove_atomic_write_leftovers(const std::filesystem::path& folder,
                                   const std::function<bool(std::string_view target)>& ours);

}  // namespace corvane_desktop::shell
