// The GTK + WebKitGTK backend: application, window `main`, its web view and the command channel.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "app/deep_link.hpp"
#include "app/global_api.hpp"
#include "assets/resolver.hpp"
#include "config/app_config.hpp"
#include "shell/app_folder.hpp"
#include "shell/dialogs.hpp"
#include "shell/downloads.hpp"
#include "shell/os_info.hpp"
#include "shell/shell.hpp"
#include "shell/shell_internal.hpp"
#include "shell/single_instance.hpp"
#include "shell/store.hpp"
#include "shell/window_state.hpp"
#include "webview/command_router.hpp"
#include "webview/navigation.hpp"

namespace corvane_desktop::shell {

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

bool has_facility(const Builder::Parts& parts, Facility facility) {
  for (auto f : parts.facilities)
    if (f == facility) return true;
  return false;
}

void run_on_main(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

class GtkShellApp final : public Application,
                          public AppHandle,
                          public std::enable_shared_from_this<GtkShellApp> {
 public:
  GtkShellApp(Builder::Parts& parts, AppContext context)
      : parts_(parts),
        context_(std::move(context)),
        router_(context_.channel_key, context_.page_origin, std::string(config::kMainWindowLabel),
                [this](Invocation& invocation) {
                  return parts_.invoke_handler && parts_.invoke_handler(handle(), invocation);
                }) {}

  // AppHandle
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    std::string script = "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.dispatchEvent(" +
                         json_for_script(std::string(event)) + "," + json_for_script(payload) + ")";
    run_on_main([self = shared_from_this(), script] {
      if (self->main_.view)
        webkit_web_view_evaluate_javascript(self->main_.view, script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
  }
  void show_and_focus(std::string_view label) override {
    if (label != config::kMainWindowLabel) return;
    run_on_main([self = shared_from_this()] {
      if (!self->main_.window) return;
      gtk_widget_show(GTK_WIDGET(self->main_.window));
      gtk_window_present(self->main_.window);
    });
  }
  void dispatch(std::function<void()> work) override { run_on_main(std::move(work)); }
  StateRegistry& states() override { return parts_.states; }

  // Application
  AppHandlePtr handle() override { return shared_from_this(); }
  void on_open_urls(OpenUrlsListener listener) override {
    open_urls_listener_ = std::move(listener);
    if (!pending_urls_.empty()) deliver_open_urls(std::exchange(pending_urls_, {}));
  }
  void deliver_open_urls(std::vector<std::string> urls) override {
    if (urls.empty()) return;
    if (!open_urls_listener_) {
      pending_urls_.insert(pending_urls_.end(), urls.begin(), urls.end());
      return;
    }
    emit("deep-link://new-url", urls);
    open_urls_listener_(handle(), std::move(urls));
  }

  Result<int> run(int argc, char** argv);

 private:
  void activate(GtkApplication* app);
  WebKitWebView* create_web_view();
  void serve(WebKitURISchemeRequest* request);
  void on_message(JSCValue* value, WebKitScriptMessageReply* reply);

  Builder::Parts& parts_;
  AppContext context_;
  webview::CommandRouter router_;
  MainWindow main_;
  std::unique_ptr<WindowStateTracker> window_state_;
  std::vector<std::string> launch_urls_;
  std::vector<std::string> pending_urls_;
  OpenUrlsListener open_urls_listener_;
};

void GtkShellApp::serve(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto served = assets::serve_asset(context_.assets, uri ? uri : "", config::kAssetOrigin,
                                    config::kContentSecurityPolicy);
  GBytes* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (served.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served.content_security_policy->c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", config::kAssetOrigin.data());
  soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Answers page script: {"ok":true,"value":...} or {"ok":false,"error":"..."} as a JSON text.
Reply reply_to_page(WebKitScriptMessageReply* reply, JSCContext* js) {
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  auto deliver = [reply, js](Answer answer) {
    nlohmann::ordered_json wire;
    if (auto* value = std::get_if<nlohmann::ordered_json>(&answer))
      wire = {{"ok", true}, {"value", std::move(*value)}};
    else
      wire = {{"ok", false}, {"error", std::get<std::string>(answer)}};
    std::string text = wire.dump(-1, ' ', false, json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  return Reply([deliver](Answer answer) mutable {
    run_on_main([deliver, answer = std::move(answer)]() mutable { deliver(std::move(answer)); });
  });
}

void GtkShellApp::on_message(JSCValue* value, WebKitScriptMessageReply* reply) {
  Reply answer = reply_to_page(reply, jsc_value_get_context(value));
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  const char* uri = main_.view ? webkit_web_view_get_uri(main_.view) : nullptr;
  router_.receive(text ? std::optional<std::string_view>(text) : std::nullopt,
                  uri ? std::optional<std::string_view>(uri) : std::nullopt, std::move(answer));
  g_free(text);
}

WebKitWebView* GtkShellApp::create_web_view() {
  auto folder = per_application_folder();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (folder / "webview" / "data").c_str(), "base-cache-directory",
      (folder / "webview" / "cache").c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(
      web, config::kAssetScheme.data(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<GtkShellApp*>(self)->serve(request);
      },
      this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              config::kAssetScheme.data());

  g_signal_connect(
      web, "download-started",
      G_CALLBACK((+[](WebKitWebContext*, WebKitDownload* download, gpointer self) {
        std::weak_ptr<GtkShellApp> app = static_cast<GtkShellApp*>(self)->weak_from_this();
        handle_download(download,
                        [app](std::string_view event, const nlohmann::ordered_json& payload) {
                          if (auto live = app.lock()) live->emit(event, payload);
                        });
      })),
      this);

  const bool automation = g_strcmp0(g_getenv("ALDREM_AUTOMATION"), "1") == 0;
  if (automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(
        web, "automation-started",
        G_CALLBACK((+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
          WebKitApplicationInfo* info = webkit_application_info_new();
          webkit_application_info_set_name(info, config::kProductName.data());
          auto& version = static_cast<GtkShellApp*>(self)->context_.version;
          webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                              static_cast<guint64>(version.minor),
                                              static_cast<guint64>(version.patch));
          webkit_automation_session_set_application_info(session, info);
          webkit_application_info_unref(info);
          g_signal_connect(
              session, "create-web-view",
              G_CALLBACK(+[](WebKitAutomationSession*, gpointer app) -> WebKitWebView* {
                return static_cast<GtkShellApp*>(app)->main_.view;
              }),
              self);
        })),
        this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  WebKitUserScript* script = webkit_user_script_new(
      context_.global_api_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  std::string signal = "script-message-with-reply-received::" + std::string(kChannelName);
  g_signal_connect(content, signal.c_str(),
                   G_CALLBACK((+[](WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer self) -> gboolean {
                     static_cast<GtkShellApp*>(self)->on_message(value, reply);
                     return TRUE;
                   })),
                   this);
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, kChannelName.data(), nullptr);

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(web);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, context_.development || automation);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  // The page stays on our origin; everything else is opened through `open_external_url`.
  g_signal_connect(view, "decide-policy",
                   G_CALLBACK((+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                     webview::Request request;
                     if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
                       request = webview::Request::Navigation;
                     else if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
                       request = webview::Request::NewWindow;
                     else
                       return FALSE;
                     auto* action = webkit_navigation_policy_decision_get_navigation_action(
                         WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                     const char* uri =
                         webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                     auto verdict = webview::decide_navigation(
                         request, uri ? std::optional<std::string_view>(uri) : std::nullopt,
                         static_cast<GtkShellApp*>(self)->context_.page_origin);
                     if (verdict == webview::Verdict::Allow) return FALSE;
                     webkit_policy_decision_ignore(decision);
                     return TRUE;
                   })),
                   this);
  // A close asked by the page or by automation takes the window's normal close path.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     auto* app = static_cast<GtkShellApp*>(self);
                     if (app->main_.window) gtk_window_close(app->main_.window);
                   }),
                   this);
  g_signal_connect(view, "button-press-event",
                   G_CALLBACK((+[](GtkWidget*, GdkEventButton* event, gpointer self) -> gboolean {
                     auto& press = static_cast<GtkShellApp*>(self)->main_.last_press;
                     press = {true, event->button, static_cast<gint>(event->x_root),
                              static_cast<gint>(event->y_root), event->time};
                     return FALSE;
                   })),
                   this);
  return view;
}

void set_icon_from_assets(GtkWindow* window, const assets::AssetTables& tables) {
  auto icon = assets::serve_asset(tables, "/icon.png", "", config::kContentSecurityPolicy);
  if (icon.path != "/icon.png") return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.body.data()),
                              icon.body.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
      gtk_window_set_icon(window, pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

// The window and the web view show the theme's background until the page paints.
void paint_theme_background(GtkWindow* window, WebKitWebView* view) {
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, config::kMainWindowBackground.data())) return;
  webkit_web_view_set_background_color(view, &colour);
  std::string css =
      "window { background-color: " + std::string(config::kMainWindowBackground) + "; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  if (gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr))
    gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)),
                                   GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

void GtkShellApp::activate(GtkApplication* app) {
  if (main_.window) return;
  GtkWidget* window = gtk_application_window_new(app);
  main_.window = GTK_WINDOW(window);
  gtk_window_set_title(main_.window, config::kMainWindowTitle.data());
  gtk_window_set_default_size(main_.window, config::kMainWindowWidth, config::kMainWindowHeight);
  GdkGeometry hints{};
  hints.min_width = config::kMainWindowMinWidth;
  hints.min_height = config::kMainWindowMinHeight;
  gtk_window_set_geometry_hints(main_.window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_decorated(main_.window, FALSE);
  set_icon_from_assets(main_.window, context_.assets);

  main_.view = create_web_view();
  paint_theme_background(main_.window, main_.view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(main_.view));

  g_signal_connect(window, "delete-event",
                   G_CALLBACK((+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     auto* app = static_cast<GtkShellApp*>(self);
                     if (app->parts_.on_window_event)
                       app->parts_.on_window_event(app->handle(), config::kMainWindowLabel,
                                                   WindowEvent::CloseRequested);
                     return FALSE;
                   })),
                   this);
  g_signal_connect(window, "destroy", G_CALLBACK((+[](GtkWidget*, gpointer self) {
                     auto* app = static_cast<GtkShellApp*>(self);
                     app->main_.window = nullptr;
                     app->main_.view = nullptr;
                   })),
                   this);

  if (has_facility(parts_, Facility::WindowState))
    window_state_ = std::make_unique<WindowStateTracker>(
        main_.window, std::string(config::kMainWindowLabel), window_state_file(),
        config::kMainWindowMinWidth, config::kMainWindowMinHeight);

  webkit_web_view_load_uri(main_.view, context_.page_url.c_str());
  gtk_widget_show(GTK_WIDGET(main_.view));
  if (!window_state_ || window_state_->show_at_start()) gtk_widget_show(window);
  gtk_widget_grab_focus(GTK_WIDGET(main_.view));

  if (parts_.setup) parts_.setup(*this);
  if (!launch_urls_.empty()) deliver_open_urls(launch_urls_);
}

Result<int> GtkShellApp::run(int argc, char** argv) {
  std::unique_ptr<SingleInstance> instance;
  if (has_facility(parts_, Facility::SingleInstance)) {
    auto on_launch = [self = shared_from_this()](SecondLaunch launch) {
      if (self->parts_.on_second_instance)
        self->parts_.on_second_instance(*self, std::move(launch));
    };
    auto acquired =
        SingleInstance::acquire(config::kIdentifier, launch_from_argv(argc, argv), on_launch);
    if (!acquired) return Error{acquired.error()};
    if (acquired->role == Acquisition::Role::kHandedOver) return 0;
    instance = std::move(acquired->primary);
  }
  if (has_facility(parts_, Facility::DeepLink))
    launch_urls_ = deep_link_urls(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));

  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  GtkApplication* app = gtk_application_new(config::kIdentifier.data(), G_APPLICATION_NON_UNIQUE);
  auto& plugins = router_.plugins();
  register_window_commands(plugins, main_);
  register_event_commands(
      plugins, [this](const std::string& event, const json& payload) { emit(event, payload); });
  register_app_commands(plugins);
  if (has_facility(parts_, Facility::Notifications) || has_facility(parts_, Facility::Dialogs))
    register_dialog_commands(plugins, main_);
  if (has_facility(parts_, Facility::Store)) register_store_commands(plugins);
  if (has_facility(parts_, Facility::OsInfo)) register_os_commands(plugins);
  if (has_facility(parts_, Facility::DeepLink)) {
    plugins["plugin:deep-link|get_current"] = [this](webview::PluginCall& call) {
      call.reply.resolve(launch_urls_.empty() ? json(nullptr) : json(launch_urls_));
    };
  }

  g_signal_connect(app, "activate", G_CALLBACK((+[](GtkApplication* a, gpointer self) {
                     static_cast<GtkShellApp*>(self)->activate(a);
                   })),
                   this);
  int code = g_application_run(G_APPLICATION(app), 0, nullptr);
  if (window_state_) (void)window_state_->save();
  if (has_facility(parts_, Facility::Store)) save_all_stores();
  g_object_unref(app);
  return code;
}

}  // namespace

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
  new std::shared_ptr<GtkShellApp>(app);
  return app->run(argc, argv);
}

}  // namespace corvane_desktop::shell
