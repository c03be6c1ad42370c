#pragma once
// Message dialogs and notifications for page script.
//   "plugin:dialog|message" {message, title?, kind?: "info"|"warning"|"error", okLabel?}
//       a modal message dialog on the calling window; answers null once it is closed.
//   "plugin:notification|notify" {title, body?} a desktop notification -> null.
//   "plugin:notification|is_permission_granted" -> true; "request_permission" and
//   "permission_state" -> "granted" (the desktop needs no permission).
#include "shell/plugin_table.hpp"

namespace corvane_desktop::shell {

// Registers the dialog and the notification commands.
void register_dialog_commands(PluginTable& table);

}  // namespace corvane_desktop::shell
