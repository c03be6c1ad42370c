#pragma once
// Operating-system information for page script, "plugin:os|<command>" (no arguments):
//   arch "x86_64", "aarch64", ... (the machine name of uname); exe_extension ""; family "unix";
//   locale a BCP-47 tag such as "en-US", or null; os_type "linux"; platform "linux";
//   version the kernel release.
#include <optional>
#include <string>
#include <string_view>

#include "webview/plugin_table.hpp"

namespace corvane_desktop::shell {

// "en_US.UTF-8" -> "en-US"; "C", "POSIX" and empty -> nullopt.
std::optional<std::string> bcp47_from_posix_locale(std::string_view locale);

// From LC_ALL, LC_MESSAGES or LANG, the first that is set and not empty.
std::optional<std::string> current_locale();

void register_os_commands(webview::PluginTable& table);

}  // namespace corvane_desktop::shell
