// The GTK + WebKitGTK backend's application life cycle: the facilities, window `main` and its
// web view made on activation, the main loop and what is saved when it ends.
#include <glib-unix.h>
#include <signal.h>

#include "app/deep_link.hpp"
#include "config/app_config.hpp"
#include "shell/dialogs.hpp"
#include "shell/os_info.hpp"
#include "shell/shell.hpp"
#include "shell/single_instance.hpp"
#include "shell/store.hpp"
#include "shell/web_view.hpp"
#include "shell/window_state.hpp"

namespace corvane_desktop::shell {

// Everything the Builder collects before run; GtkShellApp keeps a reference to this record, not a
// copy.
struct Builder::Parts {
  std::vector<Facility> facilities;
  StateRegistry states;
  SecondInstanceHandler on_second_instance;
  InvokeHandler invoke_handler;
  WindowEventHandler on_window_event;
  SetupHook setup;
};

namespace {

using nlohmann::json;

// Runs a queued function once on the main context and removes the source; delete_work, as its
// destroy notify, then frees the heap copy.
gboolean run_work(gpointer work) {
  (*static_cast<std::function<void()>*>(work))();
  return G_SOURCE_REMOVE;
}

void delete_work(gpointer work) { delete static_cast<std::function<void()>*>(work); }

// A linear search, so adding a facility twice has no further effect.
bool has_facility(const Builder::Parts& parts, Facility facility) {
  for (auto f : parts.facilities)
    if (f == facility) return true;
  return false;
}

// One object serves as both the Application passed to the setup hook and the AppHandle passed to
// commands and tasks. handle() returns shared_from_this, so a shared_ptr must own the object
// before any of them runs.
class GtkShellApp final : public Application,
                          public AppHandle,
                          public std::enable_shared_from_this<GtkShellApp> {
 public:
  GtkShellApp(Builder::Parts& parts, AppContext context)
      : parts_(parts),
        context_(std::move(context)),
        router_(context_.channel_key, context_.page_origin, std::string(config::kMainWindowLabel),
                [this](Invocation& invocation) {
                  // With no handler set, the invocation gives false; otherwise the handler's
                  // answer is returned.
                  return parts_.invoke_handler && parts_.invoke_handler(handle(), invocation);
                }) {}

  // AppHandle
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    // The script is built on the calling thread; only its evaluation is posted to the main thread,
    // where GTK calls are made.
    std::string script = page_event_script(event, payload);
    run_on_main([self = shared_from_this(), script] {
      // Events emitted before the web view exists, or after it is destroyed, are dropped.
      if (self->main_.view)
        webkit_web_view_evaluate_javascript(self->main_.view, script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
  }
  void show_and_focus(std::string_view label) override {
    // Labels other than the main window's are ignored.
    if (label != config::kMainWindowLabel) return;
    run_on_main([self = shared_from_this()] {
      if (!self->main_.window) return;
      gtk_widget_show(GTK_WIDGET(self->main_.window));
      gtk_window_present(self->main_.window);
    });
  }
  void dispatch(std::function<void()> work) override { run_on_main(std::move(work)); }
  void watch_child_exit(pid_t pid, std::function<void()> ended) override {
    shell::watch_child_exit(pid, std::move(ended));
  }
  StateRegistry& states() override { return parts_.states; }

  // Application
  AppHandlePtr handle() override { return shared_from_this(); }
  void on_open_urls(OpenUrlsListener listener) override {
    open_urls_listener_ = std::move(listener);
    // URLs delivered before a listener was set are replayed to it at once, in the order they
    // arrived.
    if (!pending_urls_.empty()) deliver_open_urls(std::exchange(pending_urls_, {}));
  }
  void deliver_open_urls(std::vector<std::string> urls) override {
    if (urls.empty()) return;
    if (!open_urls_listener_) {
      // With no listener, the URLs are queued and not emitted, so the page event and the listener
      // later see them together.
      pending_urls_.insert(pending_urls_.end(), urls.begin(), urls.end());
      return;
    }
    // The page learns of the URLs before the listener is called.
    emit("deep-link://new-url", urls);
    open_urls_listener_(handle(), std::move(urls));
  }

  Result<int> run(int argc, char** argv);

 private:
  static void on_activate(GtkApplication* app, gpointer self);
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_quit_signal(gpointer self);
  void activate(GtkApplication* app);
  void register_plugins();

  Builder::Parts& parts_;
  AppContext context_;
  webview::CommandRouter router_;
  GtkApplication* app_ = nullptr;
  MainWindow main_;
  std::unique_ptr<ViewHost> view_host_;
  std::unique_ptr<WindowStateTracker> window_state_;
  std::vector<std::string> launch_urls_;
  std::vector<std::string> pending_urls_;
  OpenUrlsListener open_urls_listener_;
};

void GtkShellApp::on_activate(GtkApplication* app, gpointer self) {
  static_cast<GtkShellApp*>(self)->activate(app);
}

// A close request asks the page first; the close handlers run once the window really closes.
gboolean GtkShellApp::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  // Returning TRUE keeps the window open while the page decides; the window event is reported only
  // when the close goes ahead.
  if (hold_close_for_page(app->main_, app->context_.page_origin)) return TRUE;
  if (app->parts_.on_window_event)
    app->parts_.on_window_event(app->handle(), config::kMainWindowLabel,
                                WindowEvent::CloseRequested);
  return FALSE;
}

void GtkShellApp::on_destroy(GtkWidget*, gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  // The pointers are cleared, so later emits and show requests find no window and do nothing.
  forget_close(app->main_);
  app->main_.window = nullptr;
  app->main_.view = nullptr;
}

// SIGTERM and SIGINT close window `main` as its close button does (the close handlers stop the
// Bridge), without asking the page: a session end is never held. The main loop then ends as
// after that close: the window state and the stores are saved on the way out.
gboolean GtkShellApp::on_quit_signal(gpointer self) {
  auto* app = static_cast<GtkShellApp*>(self);
  if (GtkWindow* window = app->main_.window) {
    // Set before delete-event is emitted, so the close runs through the same handler as a close
    // from the button.
    app->main_.closing.forced = true;
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    gboolean kept = FALSE;
    g_signal_emit_by_name(window, "delete-event", event, &kept);
    gdk_event_free(event);
    // Checked again because the destroy handler clears main_.window.
    if (app->main_.window) gtk_widget_destroy(GTK_WIDGET(app->main_.window));
  }
  g_application_quit(G_APPLICATION(app->app_));
  // The source stays installed; run removes both signal sources once the main loop returns.
  return G_SOURCE_CONTINUE;
}

void GtkShellApp::activate(GtkApplication* app) {
  // A second activation keeps the existing window.
  if (main_.window) return;
  view_host_ = std::make_unique<ViewHost>(ViewHost{
      context_, main_, router_,
      [app = weak_from_this()](std::string_view event, const nlohmann::ordered_json& payload) {
        if (auto live = app.lock()) live->emit(event, payload);
      }});
  build_main_window(app, main_, create_web_view(*view_host_), context_.assets);
  g_signal_connect(main_.window, "delete-event", G_CALLBACK(on_delete_event), this);
  g_signal_connect(main_.window, "destroy", G_CALLBACK(on_destroy), this);

  // Without the WindowState facility, the window is always shown at start and its geometry is not
  // saved.
  if (has_facility(parts_, Facility::WindowState))
    window_state_ = std::make_unique<WindowStateTracker>(
        main_.window, std::string(config::kMainWindowLabel), window_state_file(),
        config::kMainWindowMinWidth, config::kMainWindowMinHeight);

  webkit_web_view_load_uri(main_.view, context_.page_url.c_str());
  gtk_widget_show(GTK_WIDGET(main_.view));
  if (!window_state_ || window_state_->show_at_start()) gtk_widget_show(GTK_WIDGET(main_.window));
  gtk_widget_grab_focus(GTK_WIDGET(main_.view));

  // setup runs after the page has started loading and the window is shown or kept hidden, and
  // before launch URLs are delivered.
  if (parts_.setup) parts_.setup(*this);
  // URLs from the command line take the same path, so they wait in pending_urls_ if setup set no
  // listener.
  if (!launch_urls_.empty()) deliver_open_urls(launch_urls_);
}

void GtkShellApp::register_plugins() {
  auto& plugins = router_.plugins();
  register_window_commands(plugins, main_);
  register_event_commands(
      plugins, [this](const std::string& event, const json& payload) { emit(event, payload); });
  register_app_commands(plugins);
  // Either facility registers the same dialog commands.
  if (has_facility(parts_, Facility::Notifications) || has_facility(parts_, Facility::Dialogs))
    register_dialog_commands(plugins, main_);
  if (has_facility(parts_, Facility::Store)) register_store_commands(plugins);
  if (has_facility(parts_, Facility::OsInfo)) register_os_commands(plugins);
  if (has_facility(parts_, Facility::DeepLink)) {
    plugins["plugin:deep-link|get_current"] = [this](webview::PluginCall& call) {
      // Answers null, not an empty list, when the launch had no deep-link URLs.
      call.reply.resolve(launch_urls_.empty() ? json(nullptr) : json(launch_urls_));
    };
  }
}

Result<int> GtkShellApp::run(int argc, char** argv) {
  std::unique_ptr<SingleInstance> instance;
  if (has_facility(parts_, Facility::SingleInstance)) {
    // The handler holds the application alive through shared_from_this while it calls
    // on_second_instance.
    auto on_launch = [self = shared_from_this()](SecondLaunch launch) {
      if (self->parts_.on_second_instance)
        self->parts_.on_second_instance(*self, std::move(launch));
    };
    auto acquired =
        SingleInstance::acquire(config::kIdentifier, launch_from_argv(argc, argv), on_launch);
    if (!acquired) return Error{acquired.error()};
    // A launch handed over to an instance already running ends here with code 0, before GTK is
    // initialised.
    if (acquired->role == Acquisition::Role::kHandedOver) return 0;
    // Kept until run returns, so this process holds the single-instance role for the whole main
    // loop.
    instance = std::move(acquired->primary);
  }
  if (has_facility(parts_, Facility::DeepLink))
    launch_urls_ = deep_link_urls(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));

  // Checked before the application is made, so a missing display comes back as an error.
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  // G_APPLICATION_NON_UNIQUE leaves uniqueness to SingleInstance.
  GtkApplication* app = gtk_application_new(config::kIdentifier.data(), G_APPLICATION_NON_UNIQUE);
  app_ = app;
  // Commands are registered before the main loop, so the page's first call finds them.
  register_plugins();
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), this);
  const guint on_term = g_unix_signal_add(SIGTERM, on_quit_signal, this);
  const guint on_int = g_unix_signal_add(SIGINT, on_quit_signal, this);
  // GTK gets no arguments; the deep links and the launch data were already taken from argv above.
  int code = g_application_run(G_APPLICATION(app), 0, nullptr);
  g_source_remove(on_term);
  g_source_remove(on_int);
  // A failure to save the window state is ignored on the way out.
  if (window_state_) (void)window_state_->save();
  if (has_facility(parts_, Facility::Store)) save_all_stores();
  g_object_unref(app);
  return code;
}

}  // namespace

void run_on_main(std::function<void()> work) {
  // GLib takes ownership of the heap copy and calls delete_work when the source is done. Called on
  // the thread that owns the main context, the work may run at once, inside this call.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_work,
                             new std::function<void()>(std::move(work)), delete_work);
}

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder& Builder::plugin(Facility facility) {
  parts_->facilities.push_back(facility);
  return *this;
}
Builder& Builder::on_second_instance(SecondInstanceHandler handler) {
  parts_->on_second_instance = std::move(handler);
  return *this;
}
StateRegistry& Builder::states() { return parts_->states; }
Builder& Builder::invoke_handler(InvokeHandler handler) {
  parts_->invoke_handler = std::move(handler);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  parts_->on_window_event = std::move(handler);
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  parts_->setup = std::move(hook);
  return *this;
}

Result<int> Builder::run(AppContext context, int argc, char** argv) {
  // The application lives until the process ends: tasks may still hold its handle.
  auto app = std::make_shared<GtkShellApp>(*parts_, std::move(context));
  // This heap copy is never deleted, so the reference count never reaches zero.
  new std::shared_ptr<GtkShellApp>(app);
  return app->run(argc, argv);
}

}  // namespace corvane_desktop::shell
