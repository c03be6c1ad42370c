#pragma once
// Message dialogs and notifications for page script.
//   "plugin:dialog|message" {message, title?, kind?: "info"|"warning"|"error", okLabel?}
//       a modal message dialog on window `main`; answers null once it is closed.
//   "plugin:notification|notify" {title, body?} a desktop notification -> null.
//   "plugin:notification|is_permission_granted" -> true; "request_permission" and
//   "permission_state" -> "granted" (the desktop needs no permission).
#include "webview/plugin_table.hpp"

namespace corvane_desktop::shell {

struct MainWindow;

// Registers the dialog and the notification commands; they act for `main`'s window.
void register_dialog_commands(webview::PluginTable& table, const MainWindow& main);

}  // namespace corvane_desktop::shell
