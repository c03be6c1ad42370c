#pragma once
// The callbacks the window shell calls after start: the setup hook, the window-event handler
// and the second-launch handler.
#include "shell/shell.hpp"

namespace corvane_desktop::startup {

void setup_app(shell::Application& app);
void on_window_close_requested(const AppHandlePtr& app, std::string_view label,
                               shell::WindowEvent event);
void on_second_instance(shell::Application& app, shell::SecondLaunch launch);

// Seams filled by the Bridge supervisor and the sign-in: each is a background task started by
// the setup hook, or the listener for opened URLs. Unset seams start nothing.
struct StartupTasks {
  std::function<void(AppHandlePtr)> bridge_start;
  std::function<void(AppHandlePtr)> restore_session;
  std::function<void(AppHandlePtr)> refresh_loop;
  std::function<void(AppHandlePtr)> stop_bridge;
  shell::OpenUrlsListener handle_auth_callback;
};
StartupTasks& startup_tasks();

}  // namespace corvane_desktop::startup
