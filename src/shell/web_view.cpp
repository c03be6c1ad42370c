// The web view of window `main`: its web context, the asset scheme, downloads, automation and
// its settings.
#include "shell/web_view.hpp"

#include <string>

#include "assets/resolver.hpp"
#include "config/app_config.hpp"
#include "shell/app_folder.hpp"
#include "shell/downloads.hpp"

namespace corvane_desktop::shell {
namespace {

// Answers a request for the asset scheme from the embedded assets.
void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
  // The host is the user data given when the scheme was registered in new_web_context, so it must
  // outlive the web context.
  const auto& context = static_cast<ViewHost*>(data)->context;
  // A null URI is passed on as an empty string, and the resolver decides the answer.
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto served = assets::serve_asset(context.assets, uri ? uri : "", config::kAssetOrigin,
                                    config::kContentSecurityPolicy);
  // g_bytes_new copies the body, so the bytes do not depend on `served` after this function
  // returns.
  GBytes* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(served.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, served.content_type.c_str());
  // The headers repeat the content type, add the policy only when the resolver gives one, and
  // allow the asset origin for cross-origin reads.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (served.content_security_policy)
    soup_message_headers_append(headers, "Content-Security-Policy",
                                served.content_security_policy->c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", config::kAssetOrigin.data());
  soup_message_headers_append(headers, "Content-Type", served.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's own references are dropped once the response has been handed to the
  // request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  // Each download started in this context goes to handle_download together with the host's emit
  // callback.
  handle_download(download, static_cast<ViewHost*>(data)->emit);
}

// Automation drives the one view there is.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
  // No new view is created: every automation request gets the existing main view.
  return static_cast<ViewHost*>(data)->main.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  const auto& version = static_cast<ViewHost*>(data)->context.version;
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kProductName.data());
  // The product name and the app version from the context are reported to the automation session.
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The host pointer is passed on so that the create-web-view handler can reach the main view.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// A web context with its data under the per-application folder and the asset scheme.
WebKitWebContext* new_web_context(ViewHost& host, bool automation) {
  auto folder = per_application_folder();
  // Website data and cache go to webview/data and webview/cache under the per-application folder;
  // the context keeps its own reference to the manager.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", (folder / "webview" / "data").c_str(), "base-cache-directory",
      (folder / "webview" / "cache").c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  // There is no destroy notify for &host, so the host must stay alive as long as the context.
  webkit_web_context_register_uri_scheme(web, config::kAssetScheme.data(), on_asset_request, &host,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Marking the scheme secure and CORS-enabled lets pages from it count as a secure origin and
  // take part in cross-origin requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme.data());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              config::kAssetScheme.data());
  g_signal_connect(web, "download-started", G_CALLBACK(on_download_started), &host);
  if (automation) {
    webkit_web_context_set_automation_allowed(web, TRUE);
    g_signal_connect(web, "automation-started", G_CALLBACK(on_automation_started), &host);
  }
  return web;
}

}  // namespace

WebKitWebView* create_web_view(ViewHost& host) {
  // Automation is on only when ALDREM_AUTOMATION is exactly "1"; g_strcmp0 also accepts the null
  // that an unset variable gives.
  const bool automation = g_strcmp0(g_getenv("ALDREM_AUTOMATION"), "1") == 0;
  WebKitWebContext* web = new_web_context(host, automation);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The channel is attached to the content manager before the view is built with that manager.
  connect_channel(content, host);

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content,
                   "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
  // The view now holds the content manager and the context, so the local references are released.
  g_object_unref(content);
  g_object_unref(web);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  // Developer tools are on in development builds or under automation; clipboard access from script
  // is allowed, and swipe navigation is off.
  webkit_settings_set_enable_developer_extras(settings, host.context.development || automation);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  connect_navigation(view, host);
  return view;
}

}  // namespace corvane_desktop::shell
