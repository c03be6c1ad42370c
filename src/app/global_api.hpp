#pragma once
#include <string>
#include <string_view>

namespace corvane_desktop {

// The one user script injected before any page script: defines window.__SHELL__ (core, event,
// window, app, webview and the plugin members) and window.__SHELL_INTERNALS__.
std::string global_api_script(std::string_view channel_key);

// The name of the script message handler the injected script posts to.
inline constexpr std::string_view kChannelName = "corvane";
// Elements carrying this attribute move the window on press and maximize on double click.
inline constexpr std::string_view kDragRegionAttribute = "data-shell-drag-region";

}  // namespace corvane_desktop
