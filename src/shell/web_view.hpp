#pragma once
// The web view of window `main` and the hooks that tie it to the host. Shared by the GTK +
// WebKitGTK backend files of the shell.
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "app/context.hpp"
#include "shell/shell_internal.hpp"
#include "webview/command_router.hpp"

namespace corvane_desktop::shell {

// What the view's hooks reach; lives as long as the view.
struct ViewHost {
  const AppContext& context;
  MainWindow& main;
  const webview::CommandRouter& router;
  // Sends an event to the page; callable from any thread.
  std::function<void(std::string_view event, const nlohmann::ordered_json& payload)> emit;
};

// A C string from GTK or WebKit as a view; nullopt for null.
inline std::optional<std::string_view> text_or_none(const char* text) {
  return text ? std::optional<std::string_view>(text) : std::nullopt;
}

// A view on its own web context: the asset scheme, downloads, automation when asked for, the
// injected script with the command channel, and the navigation policy.
WebKitWebView* create_web_view(ViewHost& host);

// The injected script and the command channel's message handler (channel_hooks.cpp).
void connect_channel(WebKitUserContentManager* content, ViewHost& host);
// The script that hands `event` with `payload` to the page's listeners.
std::string page_event_script(std::string_view event, const nlohmann::ordered_json& payload);

// The navigation policy (navigation_hooks.cpp).
void connect_navigation(WebKitWebView* view, ViewHost& host);

}  // namespace corvane_desktop::shell
