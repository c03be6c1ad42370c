#pragma once
// The callbacks the window shell calls after start: the setup hook, the window-event handler
// and the second-launch handler.
#include "shell/shell.hpp"

namespace corvane_desktop::startup {

// What the Bridge supervisor, the sign-in and the download folder's clean-up run at start: each
// is a background task started by the setup hook, or the listener for opened URLs. Unset tasks
// start nothing.
struct StartupTasks {
  std::function<void(AppHandlePtr)> bridge_start;
  std::function<void(AppHandlePtr)> restore_session;
  std::function<void(AppHandlePtr)> refresh_loop;
  std::function<void(AppHandlePtr)> remove_leftovers;
  std::function<void(AppHandlePtr)> stop_bridge;
  shell::OpenUrlsListener handle_auth_callback;
};

// The setup hook that starts `tasks`, and the window-event handler that stops the Bridge when
// the window is asked to close.
shell::SetupHook setup_app(StartupTasks tasks);
shell::WindowEventHandler on_window_close_requested(StartupTasks tasks);
void on_second_instance(shell::Application& app, shell::SecondLaunch launch);

}  // namespace corvane_desktop::startup
