// Window, web view, event and app commands of the shell.
#include <webkit2/webkit2.h>

#include <algorithm>

#include "config/app_config.hpp"
#include "shell/shell_internal.hpp"

namespace corvane_desktop::shell {
namespace {

using nlohmann::json;

// Returns false while the window has no GdkWindow, for example before it is realized.
bool has_state(GtkWindow* window, GdkWindowState flag) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk && (gdk_window_get_state(gdk) & flag);
}

// Sizes are reported in device pixels: an 800x600 logical size at scale 2 becomes 1600x1200.
json size_json(int width, int height, int scale) {
  return {{"width", width * scale}, {"height", height * scale}};
}

json position_json(int x, int y, int scale) { return {{"x", x * scale}, {"y", y * scale}}; }

// A null monitor gives JSON null, and a missing model gives a null name; geometry and position are
// scaled by the monitor's own factor.
json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", size_json(area.width, area.height, scale)},
          {"position", position_json(area.x, area.y, scale)},
          {"scaleFactor", scale}};
}

// Registers a command that answers a value computed from the main window.
void query(webview::PluginTable& table, MainWindow& main, const std::string& name,
           std::function<json(MainWindow&)> answer) {
  // The handler holds `main` by reference, so the MainWindow must outlive the table; `answer` is
  // copied into the handler.
  table["plugin:window|" + name] = [&main, answer](webview::PluginCall& call) {
    call.reply.resolve(answer(main));
  };
}

void action(webview::PluginTable& table, MainWindow& main, const std::string& name,
            std::function<void(MainWindow&)> act) {
  // Every action answers null once the act has run, whatever the act did.
  table["plugin:window|" + name] = [&main, act](webview::PluginCall& call) {
    act(main);
    call.reply.resolve(nullptr);
  };
}

// A screen coordinate argument; 0 when it is missing or not a number.
int coordinate_arg(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_number()) return 0;
  // Clamping to ±1e9 keeps the double inside int range before the cast, which truncates toward
  // zero: 3.7 becomes 3 and -2.5 becomes -2.
  return static_cast<int>(std::clamp(it->get<double>(), -1e9, 1e9));
}

void toggle_maximize(MainWindow& m) {
  if (gtk_window_is_maximized(m.window))
    gtk_window_unmaximize(m.window);
  else
    gtk_window_maximize(m.window);
}

}  // namespace

void register_window_commands(webview::PluginTable& table, MainWindow& main) {
  action(table, main, "minimize", [](MainWindow& m) { gtk_window_iconify(m.window); });
  action(table, main, "toggle_maximize", toggle_maximize);
  // The internal name runs the same toggle as the public one.
  action(table, main, "internal_toggle_maximize", toggle_maximize);
  action(table, main, "close", [](MainWindow& m) { gtk_window_close(m.window); });
  action(table, main, "set_focus", [](MainWindow& m) { gtk_window_present(m.window); });
  action(table, main, "start_dragging", [](MainWindow& m) {
    // Without a recorded button press there is nothing to start the drag from, so the command does
    // nothing and still answers null.
    if (!m.last_press.valid) return;
    gtk_window_begin_move_drag(m.window, static_cast<gint>(m.last_press.button),
                               m.last_press.root_x, m.last_press.root_y, m.last_press.time);
  });

  query(table, main, "is_maximized",
        [](MainWindow& m) { return json(gtk_window_is_maximized(m.window) != 0); });
  query(table, main, "is_minimized",
        [](MainWindow& m) { return json(has_state(m.window, GDK_WINDOW_STATE_ICONIFIED)); });
  query(table, main, "is_fullscreen",
        [](MainWindow& m) { return json(has_state(m.window, GDK_WINDOW_STATE_FULLSCREEN)); });
  query(table, main, "is_focused",
        [](MainWindow& m) { return json(gtk_window_is_active(m.window) != 0); });
  query(table, main, "is_decorated",
        [](MainWindow& m) { return json(gtk_window_get_decorated(m.window) != 0); });
  query(table, main, "is_resizable",
        [](MainWindow& m) { return json(gtk_window_get_resizable(m.window) != 0); });
  query(table, main, "is_visible",
        [](MainWindow& m) { return json(gtk_widget_get_visible(GTK_WIDGET(m.window)) != 0); });
  query(table, main, "is_closable",
        [](MainWindow& m) { return json(gtk_window_get_deletable(m.window) != 0); });
  // Maximizable follows resizable, and minimizable is always true.
  query(table, main, "is_maximizable",
        [](MainWindow& m) { return json(gtk_window_get_resizable(m.window) != 0); });
  query(table, main, "is_minimizable", [](MainWindow&) { return json(true); });
  query(table, main, "is_enabled",
        [](MainWindow& m) { return json(gtk_widget_get_sensitive(GTK_WIDGET(m.window)) != 0); });
  query(table, main, "is_always_on_top",
        [](MainWindow& m) { return json(has_state(m.window, GDK_WINDOW_STATE_ABOVE)); });
  query(table, main, "title", [](MainWindow& m) {
    const char* title = gtk_window_get_title(m.window);
    // A window without a title answers an empty string.
    return json(title ? title : "");
  });
  // The theme answer is always "dark".
  query(table, main, "theme", [](MainWindow&) { return json("dark"); });
  query(table, main, "scale_factor",
        [](MainWindow& m) { return json(gtk_widget_get_scale_factor(GTK_WIDGET(m.window))); });
  query(table, main, "inner_size", [](MainWindow& m) {
    // The inner size is the web view's allocation; the outer size below is the window's own size.
    GtkWidget* view = GTK_WIDGET(m.view);
    return size_json(gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view),
                     gtk_widget_get_scale_factor(view));
  });
  query(table, main, "outer_size", [](MainWindow& m) {
    int w = 0, h = 0;
    gtk_window_get_size(m.window, &w, &h);
    return size_json(w, h, gtk_widget_get_scale_factor(GTK_WIDGET(m.window)));
  });
  // The inner and outer positions share this lambda, so both answer the window position.
  auto position = [](MainWindow& m) {
    int x = 0, y = 0;
    gtk_window_get_position(m.window, &x, &y);
    return position_json(x, y, gtk_widget_get_scale_factor(GTK_WIDGET(m.window)));
  };
  query(table, main, "inner_position", position);
  query(table, main, "outer_position", position);
  query(table, main, "current_monitor", [](MainWindow& m) {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m.window));
    // Before the window is realized there is no GdkWindow and the answer is null.
    if (!gdk) return json(nullptr);
    return monitor_json(gdk_display_get_monitor_at_window(gdk_window_get_display(gdk), gdk));
  });
  query(table, main, "primary_monitor", [](MainWindow&) {
    return monitor_json(gdk_display_get_primary_monitor(gdk_display_get_default()));
  });
  query(table, main, "available_monitors", [](MainWindow&) {
    json monitors = json::array();
    GdkDisplay* display = gdk_display_get_default();
    // There is one entry per monitor index, in display order.
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      monitors.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return monitors;
  });
  // This command is registered directly rather than through query because it reads arguments; a
  // missing or non-numeric x or y counts as 0.
  table["plugin:window|monitor_from_point"] = [](webview::PluginCall& call) {
    GdkDisplay* display = gdk_display_get_default();
    call.reply.resolve(monitor_json(gdk_display_get_monitor_at_point(
        display, coordinate_arg(call.args, "x"), coordinate_arg(call.args, "y"))));
  };
  query(table, main, "cursor_position", [](MainWindow& m) {
    GdkDisplay* display = gdk_display_get_default();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    // The pointer position is in root coordinates and is scaled by the window's factor, not the
    // factor of the monitor under the pointer.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    return position_json(x, y, gtk_widget_get_scale_factor(GTK_WIDGET(m.window)));
  });
  query(table, main, "get_all_windows",
        [](MainWindow&) { return json::array({config::kMainWindowLabel}); });

  table["plugin:webview|get_all_webviews"] = [](webview::PluginCall& call) {
    call.reply.resolve(json::array(
        {{{"label", config::kMainWindowLabel}, {"windowLabel", config::kMainWindowLabel}}}));
  };
  table["plugin:webview|webview_position"] = [](webview::PluginCall& call) {
    // The view is reported at the origin with scale 1.
    call.reply.resolve(position_json(0, 0, 1));
  };
  table["plugin:webview|webview_size"] = [&main](webview::PluginCall& call) {
    GtkWidget* view = GTK_WIDGET(main.view);
    call.reply.resolve(size_json(gtk_widget_get_allocated_width(view),
                                 gtk_widget_get_allocated_height(view),
                                 gtk_widget_get_scale_factor(view)));
  };
}

void register_event_commands(webview::PluginTable& table, EventSender send) {
  // listen and unlisten keep no record and just answer null.
  table["plugin:event|listen"] = [](webview::PluginCall& call) { call.reply.resolve(nullptr); };
  table["plugin:event|unlisten"] = [](webview::PluginCall& call) { call.reply.resolve(nullptr); };
  auto emit = [send](webview::PluginCall& call) {
    auto event = call.args.find("event");
    if (event == call.args.end() || !event->is_string()) {
      call.reply.reject("invalid args `event` for command `emit`: expected a string");
      return;
    }
    auto payload = call.args.find("payload");
    // The event name must be a string; a missing payload is sent as null. Only `event` and
    // `payload` are read, so emit_to behaves exactly like emit.
    send(*event->get_ptr<const std::string*>(),
         payload == call.args.end() ? json(nullptr) : *payload);
    call.reply.resolve(nullptr);
  };
  table["plugin:event|emit"] = emit;
  table["plugin:event|emit_to"] = emit;
}

void register_app_commands(webview::PluginTable& table) {
  // Each value is copied into its handler; the table reference is used only while these
  // registrations run.
  auto constant = [&table](const std::string& name, json value) {
    table["plugin:app|" + name] = [value](webview::PluginCall& call) { call.reply.resolve(value); };
  };
  constant("name", std::string(config::kProductName));
  constant("version", std::string(config::kVersion));
  constant("identifier", std::string(config::kIdentifier));
  // shell_version is the runtime WebKit version, as major.minor.micro.
  constant("shell_version", std::to_string(webkit_get_major_version()) + "." +
                                std::to_string(webkit_get_minor_version()) + "." +
                                std::to_string(webkit_get_micro_version()));
  constant("bundle_type", nullptr);
  constant("supports_multiple_windows", false);
}

std::string json_for_script(const nlohmann::ordered_json& value) {
  // Invalid UTF-8 is replaced instead of throwing, and non-ASCII text stays raw because
  // ensure_ascii is false, which is why the two line separators are handled below.
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  // Keep the text inert wherever it lands in script source.
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<')
      out += "\\u003c";
    else
      out += c;
  }
  // U+2028 and U+2029 end lines in older script string literals. The search resumes at the
  // replaced spot, which now starts with a backslash, so each character is replaced once.
  for (auto pos = out.find("\xE2\x80\xA8"); pos != std::string::npos;
       pos = out.find("\xE2\x80\xA8", pos))
    out.replace(pos, 3, "\\u2028");
  for (auto pos = out.find("\xE2\x80\xA9"); pos != std::string::npos;
       pos = out.find("\xE2\x80\xA9", pos))
    out.replace(pos, 3, "\\u2029");
  return out;
}

}  // namespace corvane_desktop::shell
