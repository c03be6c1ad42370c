#pragma once
// Shared by the GTK + WebKitGTK backend files of the shell.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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
  // A close of the window under way: the page is asked first (close_hooks.cpp).
  struct Closing {
    bool forced = false;          // a session end: closes without asking
    bool page_allowed = false;    // the page, or automation, let the window go
    bool asking = false;          // the page was asked and has not answered
    bool answer_overdue = false;  // it did not answer in time
    guint answer_timer = 0;
  } closing;
};

// Sends an event to the page of every web view.
using EventSender = std::function<void(const std::string& event, const nlohmann::json& payload)>;

void register_window_commands(webview::PluginTable& table, MainWindow& main);
void register_event_commands(webview::PluginTable& table, EventSender send);
void register_app_commands(webview::PluginTable& table);

// Runs `work` on the main thread; callable from any thread.
void run_on_main(std::function<void()> work);

// Runs `ended` on the main thread once the child `pid` has ended, leaving it unreaped; nothing
// when it cannot be watched. Callable from any thread (child_watch.cpp).
void watch_child_exit(pid_t pid, std::function<void()> ended);

// Makes window `main` of `app` around `view` (main_window.cpp).
void build_main_window(GtkApplication* app, MainWindow& main, WebKitWebView* view,
                       const assets::AssetTables& assets);

// The view's close hooks: its "close" signal closes the window, its before-unload confirms are
// answered without a dialog (close_hooks.cpp).
void connect_close_hooks(MainWindow& main);
// At a close request of the window: true when the window stays for now (its page is being
// asked); false when it closes, so the close handlers run.
bool hold_close_for_page(MainWindow& main, std::string_view page_origin);
// The window is gone: no answer is awaited any more.
void forget_close(MainWindow& main);

// A JSON text for JavaScript source (safe inside a <script> or evaluate call).
std::string json_for_script(const nlohmann::ordered_json& value);

}  // namespace corvane_desktop::shell
