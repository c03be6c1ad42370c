/*
 * Turns a posted channel message into a call. receive checks the sending page's address, then lets
 * channel::accept_message validate the text against the channel key, and passes the accepted
 * invocation to route. route sends "plugin:" names through the window's permission check and then
 * to the plugin table. All other names go to the host callback, and a rejection is sent when
 * nothing answers.
 */
#include "webview/command_router.hpp"

#include <utility>

#include "app/channel_message.hpp"
#include "config/permissions.hpp"
#include "webview/navigation.hpp"

namespace corvane_desktop::webview {

CommandRouter::CommandRouter(std::string channel_key, std::string page_origin,
                             std::string window_label, HostCommands host)
    : channel_key_(std::move(channel_key)),
      page_origin_(std::move(page_origin)),
      window_label_(std::move(window_label)),
      host_(std::move(host)) {}

void CommandRouter::receive(std::optional<std::string_view> text,
                            std::optional<std::string_view> page_uri, Reply reply) const {
  // Only our own page, through the injected script, may invoke anything.
  const bool ours = page_uri && is_own_page(*page_uri, page_origin_);
  auto accepted = channel::accept_message(text, channel_key_, ours);
  // A refused message never reaches route; the reply carries accept_message's error.
  if (!accepted) return reply.reject(accepted.error());
  route({std::move(accepted->command), std::move(accepted->args), std::move(reply)});
}

void CommandRouter::route(Invocation invocation) const {
  const std::string& command = invocation.command;
  if (command.starts_with("plugin:")) {
    // The page was checked to be ours when the message was accepted.
    if (!config::command_permitted(command, window_label_, true))
      return invocation.reply.reject(command + " not allowed for window `" + window_label_ + "`");
    // Permission is checked before the lookup, so a denied name is reported as not allowed even
    // when no handler exists for it.
    auto handler = plugins_.find(command);
    if (handler == plugins_.end())
      return invocation.reply.reject(command + " is not supported on this platform");
    // The handler owns the reply from here on and may answer after it returns.
    PluginCall call{std::move(invocation.args), std::move(invocation.reply)};
    handler->second(call);
    return;
  }
  // An empty host callback counts as not handling the name, so the request falls through to "not
  // found".
  if (host_ && host_(invocation)) return;
  invocation.reply.reject("Command " + command + " not found");
}

}  // namespace corvane_desktop::webview
