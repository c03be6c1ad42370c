#include "startup/startup.hpp"

#include "app/deep_link.hpp"
#include "config/app_config.hpp"
#include "runtime/runtime.hpp"

namespace corvane_desktop::startup {

StartupTasks& startup_tasks() {
  static StartupTasks tasks;
  return tasks;
}

void setup_app(shell::Application& app) {
  auto& tasks = startup_tasks();
  if (tasks.handle_auth_callback) app.on_open_urls(tasks.handle_auth_callback);
  for (auto* task : {&tasks.bridge_start, &tasks.restore_session, &tasks.refresh_loop}) {
    if (*task) runtime::spawn([task = *task, handle = app.handle()] { task(handle); });
  }
}

void on_window_close_requested(const AppHandlePtr& app, std::string_view,
                               shell::WindowEvent event) {
  if (event != shell::WindowEvent::CloseRequested) return;
  if (auto& stop = startup_tasks().stop_bridge) stop(app);
}

void on_second_instance(shell::Application& app, shell::SecondLaunch launch) {
  app.handle()->show_and_focus(config::kMainWindowLabel);
  app.deliver_open_urls(deep_link_urls(launch.args));
}

}  // namespace corvane_desktop::startup
