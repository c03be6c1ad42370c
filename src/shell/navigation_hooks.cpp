// The web view's navigation policy: what the view may load, applied to WebKit's decisions.
#include "shell/web_view.hpp"
#include "webview/navigation.hpp"

namespace corvane_desktop::shell {
namespace {

// Only navigation and new-window decisions are judged, against the page origin. Allow returns
// FALSE so WebKit proceeds as usual. Any other verdict ignores the request and returns TRUE, which
// ends the signal's handling.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  webview::Request request;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    request = webview::Request::Navigation;
  else if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    request = webview::Request::NewWindow;
  else
    return FALSE;  // responses take WebKit's own course
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  // A null address is passed to decide_navigation as no text.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto verdict = webview::decide_navigation(request, text_or_none(uri),
                                            static_cast<ViewHost*>(data)->context.page_origin);
  if (verdict == webview::Verdict::Allow) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

// `host` is passed by address, so it must outlive the view's "decide-policy" connection.
void connect_navigation(WebKitWebView* view, ViewHost& host) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), &host);
}

}  // namespace corvane_desktop::shell
