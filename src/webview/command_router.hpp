#pragma once
// The command channel's routing: from a message page script posted to the command that answers
// it. A plugin command runs after the permission check for the calling window; every other name
// goes to the host's commands. No GTK types: the shell hands over the message text and the
// address its view shows, and delivers the answer.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/invocation.hpp"
#include "webview/plugin_table.hpp"

namespace corvane_desktop::webview {

// The host's own commands: answers the invocation and returns true, or returns false, leaving
// the reply alone, for any other name.
using HostCommands = std::function<bool(Invocation&)>;

class CommandRouter {
 public:
  CommandRouter(std::string channel_key, std::string page_origin, std::string window_label,
                HostCommands host);

  // The plugin commands; filled by the shell before the page loads.
  PluginTable& plugins() { return plugins_; }

  // `text` is the posted message (nullopt when it is not a text), `page_uri` the address the
  // view shows (nullopt when none). Answers through `reply`, now or once the command ran.
  void receive(std::optional<std::string_view> text, std::optional<std::string_view> page_uri,
               Reply reply) const;
  // Runs an accepted invocation.
  void route(Invocation invocation) const;

 private:
  std::string channel_key_;
  std::string page_origin_;
  std::string window_label_;
  HostCommands host_;
  PluginTable plugins_;
};

}  // namespace corvane_desktop::webview
