/*
 * Serves page-script commands that show a modal message dialog or send a desktop notification,
 * registered in a plugin table under their command names. Each handler first requires an object of
 * arguments. Each field must be absent, null or a string, and any other value rejects the call
 * with a message naming the field. The message dialog keeps a heap copy of the reply in its signal
 * closure, so the page hears null when the dialog is answered or destroyed. A notification is sent
 * through the window's application, or the default one, and answered at once.
 */
#include "shell/dialogs.hpp"

#include <optional>
#include <string>

#include "errors/result.hpp"
#include "shell/shell_internal.hpp"

namespace corvane_desktop::shell {
namespace {

using Json = nlohmann::json;

// The text under `key`: nullopt when absent or null; an error text when it is not a string.
Result<std::optional<std::string>> optional_text(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) {
    return Error{std::string("invalid argument `") + key + "`: expected a string"};
  }
  return std::optional<std::string>(it->get<std::string>());
}

// A missing kind means "info". Any other string, such as "fatal", is rejected.
Result<GtkMessageType> message_type(const std::optional<std::string>& kind) {
  if (!kind || *kind == "info") return GTK_MESSAGE_INFO;
  if (*kind == "warning") return GTK_MESSAGE_WARNING;
  if (*kind == "error") return GTK_MESSAGE_ERROR;
  return Error{"invalid argument `kind`: expected \"info\", \"warning\" or \"error\""};
}

// Destroying the dialog disconnects this handler, which runs on_dialog_gone and frees the reply
// copy.
void on_dialog_response(GtkDialog* dialog, gint, gpointer reply) {
  static_cast<Reply*>(reply)->resolve(nullptr);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// This runs when the handler is disconnected, including when the dialog is destroyed along with
// its parent without any response. In that case the page still gets its null before the copy is
// deleted.
void on_dialog_gone(gpointer reply, GClosure*) {
  static_cast<Reply*>(reply)->resolve(nullptr);
  delete static_cast<Reply*>(reply);
}

void show_message(webview::PluginCall& call, GtkWindow* parent) {
  if (!call.args.is_object()) return call.reply.reject("invalid arguments: expected an object");
  auto message = optional_text(call.args, "message");
  auto title = optional_text(call.args, "title");
  auto kind = optional_text(call.args, "kind");
  auto ok_label = optional_text(call.args, "okLabel");
  // The first bad field rejects the call; a `title` of 5, for example, gives "invalid argument
  // `title`: expected a string".
  for (const auto* arg : {&message, &title, &kind, &ok_label}) {
    if (!*arg) return call.reply.reject(arg->error());
  }
  // `message` is required: absent or null passes optional_text but is rejected here.
  if (!message->has_value()) {
    return call.reply.reject("invalid argument `message`: expected a string");
  }
  auto type = message_type(*kind);
  if (!type) return call.reply.reject(type.error());

  // The "%s" format shows message text containing % signs literally. With no stock buttons, the
  // single button added below is the only one.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), *type,
      GTK_BUTTONS_NONE, "%s", message->value().c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok_label->value_or("OK").c_str(), GTK_RESPONSE_OK);
  if (title->has_value()) gtk_window_set_title(GTK_WINDOW(dialog), title->value().c_str());

  // The reply lives as long as the handler; a dialog destroyed with its parent answers too.
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_dialog_response), new Reply(call.reply),
                        on_dialog_gone, static_cast<GConnectFlags>(0));
  // The call returns as soon as the dialog is shown; the reply is resolved later from the dialog's
  // handlers.
  gtk_widget_show(dialog);
}

void notify(webview::PluginCall& call, GtkWindow* window) {
  if (!call.args.is_object()) return call.reply.reject("invalid arguments: expected an object");
  auto title = optional_text(call.args, "title");
  auto body = optional_text(call.args, "body");
  if (!title) return call.reply.reject(title.error());
  if (!body) return call.reply.reject(body.error());
  // `title` is required, while `body` may be left out.
  if (!title->has_value()) return call.reply.reject("invalid argument `title`: expected a string");

  // The window's application is tried first, then the process default. Either one must be
  // registered before a notification can be sent.
  GApplication* app = nullptr;
  if (window != nullptr) app = G_APPLICATION(gtk_window_get_application(window));
  if (app == nullptr) app = g_application_get_default();
  if (app == nullptr || !g_application_get_is_registered(app)) {
    return call.reply.reject("notifications are unavailable: the application is not registered");
  }
  GNotification* notification = g_notification_new(title->value().c_str());
  if (body->has_value()) g_notification_set_body(notification, body->value().c_str());
  // With no id, each notification is a new one that cannot later be replaced or withdrawn.
  g_application_send_notification(app, nullptr, notification);
  g_object_unref(notification);
  call.reply.resolve(nullptr);
}

}  // namespace

// The lambdas capture `main` by reference and read main.window at call time, so `main` must
// outlive the table.
void register_dialog_commands(webview::PluginTable& table, const MainWindow& main) {
  table["plugin:dialog|message"] = [&main](webview::PluginCall& call) {
    show_message(call, main.window);
  };
  table["plugin:notification|notify"] = [&main](webview::PluginCall& call) {
    notify(call, main.window);
  };
  // These permission commands never ask the user and always answer granted.
  table["plugin:notification|is_permission_granted"] = [](webview::PluginCall& call) {
    call.reply.resolve(true);
  };
  auto granted = [](webview::PluginCall& call) { call.reply.resolve("granted"); };
  table["plugin:notification|request_permission"] = granted;
  table["plugin:notification|permission_state"] = granted;
}

}  // namespace corvane_desktop::shell
