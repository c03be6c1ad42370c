/*
 * Builds the shell's three start callbacks. The setup hook registers the auth-callback URL
 * listener and spawns each set background task with the app's handle. The close handler stops the
 * Bridge only on a close request. A second launch focuses the main window and passes on its
 * deep-link URLs.
 */
#include "startup/startup.hpp"

#include "app/deep_link.hpp"
#include "config/app_config.hpp"
#include "runtime/runtime.hpp"

namespace corvane_desktop::startup {

shell::SetupHook setup_app(StartupTasks tasks) {
  return [tasks = std::move(tasks)](shell::Application& app) {
    if (tasks.handle_auth_callback) app.on_open_urls(tasks.handle_auth_callback);
    for (const auto* task : {&tasks.bridge_start, &tasks.restore_session, &tasks.refresh_loop,
                             &tasks.remove_leftovers}) {
      // Each spawned task holds its own copy of the function and the handle, not a pointer into
      // the hook's captures.
      if (*task) runtime::spawn([task = *task, handle = app.handle()] { task(handle); });
    }
  };
}

shell::WindowEventHandler on_window_close_requested(StartupTasks tasks) {
  return [stop = std::move(tasks.stop_bridge)](const AppHandlePtr& app, std::string_view,
                                               shell::WindowEvent event) {
    if (event == shell::WindowEvent::CloseRequested && stop) stop(app);
  };
}

void on_second_instance(shell::Application& app, shell::SecondLaunch launch) {
  app.handle()->show_and_focus(config::kMainWindowLabel);
  app.deliver_open_urls(deep_link_urls(launch.args));
}

}  // namespace corvane_desktop::startup
