// Program entry: assembles the host from the window shell, its facilities, the managed states,
// the command dispatcher and the start-up hooks.
#include <cstdio>
#include <cstdlib>

#include "app/context.hpp"
#include "app/rate_limit.hpp"
#include "assets/asset_table.hpp"
#include "auth/auth_state.hpp"
#include "auth/refresh.hpp"
#include "auth/relay.hpp"
#include "bridge/bridge_state.hpp"
#include "bridge/supervisor.hpp"
#include "commands/bridge_stream.hpp"
#include "commands/dispatcher.hpp"
#include "commands/export_runs.hpp"
#include "config/app_config.hpp"
#include "platform/download_folder.hpp"
#include "session/keyring_prompt.hpp"
#include "session/session_state.hpp"
#include "shell/shell.hpp"
#include "startup/startup.hpp"

namespace {

using namespace corvane_desktop;

int app_main(int argc, char** argv) {
  shell::Builder builder;
  builder.plugin(shell::Facility::SingleInstance)
      .on_second_instance(startup::on_second_instance)
      .plugin(shell::Facility::Notifications)
      .plugin(shell::Facility::Dialogs)
      .plugin(shell::Facility::DeepLink)
      .plugin(shell::Facility::WindowState)
      .plugin(shell::Facility::Store)
      .plugin(shell::Facility::OsInfo);

  builder.states().manage<bridge::BridgeState>();
  builder.states().manage<auth::AuthState>();
  builder.states().manage<session::SessionState>();
  builder.states().manage<RateLimitState>();
  builder.states().manage<commands::BridgeStreams>();

  startup::StartupTasks tasks;
  tasks.bridge_start = [](AppHandlePtr app) { (void)bridge::start_bridge(app); };
  tasks.stop_bridge = bridge::stop_bridge;
  tasks.restore_session = [](AppHandlePtr app) { auth::restore_session(app); };
  tasks.refresh_loop = [](AppHandlePtr app) { auth::refresh_loop(app); };
  tasks.handle_auth_callback = auth::handle_auth_callback;
  // What exports of an earlier run of the program left: it is the only one running now.
  tasks.remove_leftovers = [](AppHandlePtr) {
    commands::remove_export_leftovers(platform::find_download_folder());
  };

  builder.invoke_handler(commands::invoke_handler)
      .on_window_event(startup::on_window_close_requested(tasks))
      .setup([setup = startup::setup_app(tasks)](shell::Application& app) {
        session::announce_keyring_prompts(app.handle());
        setup(app);
      });

  AppContext context = build_context_on_thread(assets::embedded_asset_tables());

  auto code = builder.run(std::move(context), argc, argv);
  // The window has closed: an export still under way ends, and leaves no file.
  commands::end_exports(std::chrono::seconds(5));
  std::fflush(nullptr);
  if (!code) {
    std::fprintf(stderr, "error while running Corvane: %s\n", code.error().c_str());
    std::_Exit(1);
  }
  // Tasks of the runtime are abandoned, not awaited.
  std::_Exit(*code);
}

}  // namespace

int main(int argc, char** argv) { return app_main(argc, argv); }
