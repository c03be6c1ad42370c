#pragma once
// Shared by the GTK + WebKitGTK backend files of the shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "webview/plugin_table.hpp"

namespace corvane_desktop::assets {
struct AssetTables;
}

namespace corvane_desktop::shell {

struct MainWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // The last button press on the web view: a window move starts from it.
  struct Press {
    bool valid = false;
    guint button = 1;
    gint root_x = 0;
    gint root_y = 0;
    guint32 time = 0;
  } last_press;
};

// Sends an event to the page of every web view.
using EventSender = std::function<void(const std::string& event, const nlohmann::json& payload)>;

void register_window_commands(webview::PluginTable& table, MainWindow& main);
void register_event_commands(webview::PluginTable& table, EventSender send);
void register_app_commands(webview::PluginTable& table);

// Runs `work` on the main thread; callable from any thread.
void run_on_main(std::function<void()> work);

// Makes window `main` of `app` around `view` (main_window.cpp).
void build_main_window(GtkApplication* app, MainWindow& main, WebKitWebView* view,
                       const assets::AssetTables& assets);

// A JSON text for JavaScript source (safe inside a <script> or evaluate call).
std::string json_for_script(const nlohmann::ordered_json& value);

}  // namespace corvane_desktop::shell
