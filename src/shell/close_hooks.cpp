// Closing window `main`: a close request asks the page first through its `beforeunload`
// handlers (dispatched as the web's cancelable before-unload event; a handler that cancels it
// keeps the window and shows why). A page that lets go, or does not answer in time, or whose web
// process is gone, lets the window close.
#include "shell/close_policy.hpp"
#include "shell/shell_internal.hpp"
#include "webview/navigation.hpp"

namespace corvane_desktop::shell {
namespace {

// How long a page may take to answer before the window closes without it.
constexpr guint kAnswerTimeoutMs = 5000;

// Whether the page's before-unload handlers hold the page, by the web's rule: the event was
// cancelled or given a return value.
constexpr const char* kAskPageScript = R"((() => {
  const event = document.createEvent("BeforeUnloadEvent");
  event.initEvent("beforeunload", false, true);
  window.dispatchEvent(event);
  return event.defaultPrevented || (typeof event.returnValue === "string" && event.returnValue !== "");
})())";

void stop_answer_timer(MainWindow& main) {
  if (main.closing.answer_timer != 0) g_source_remove(main.closing.answer_timer);
  main.closing.answer_timer = 0;
}

// The page let the window go: its close proceeds.
void let_go(MainWindow& main) {
  stop_answer_timer(main);
  main.closing.asking = false;
  main.closing.page_allowed = true;
  if (main.window) gtk_window_close(main.window);
}

gboolean on_answer_overdue(gpointer data) {
  auto* main = static_cast<MainWindow*>(data);
  main->closing.answer_timer = 0;
  main->closing.asking = false;
  main->closing.answer_overdue = true;
  if (main->window) gtk_window_close(main->window);
  return G_SOURCE_REMOVE;
}

void on_page_answered(GObject* view, GAsyncResult* result, gpointer data) {
  auto* main = static_cast<MainWindow*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // An answer that came too late, or after the window went, changes nothing.
  const bool awaited = main->closing.asking && main->window;
  bool holds = false;
  if (value) {
    holds = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
    g_object_unref(value);
  }
  if (error) g_error_free(error);
  if (!awaited) return;
  if (!holds) {
    // Let go, or no answer the page could give (its web process gone): the window closes.
    let_go(*main);
    return;
  }
  // The page keeps the window; its own dialog says why.
  stop_answer_timer(*main);
  main->closing.asking = false;
}

// A close asked by the page (window.close()) or by automation takes the window's close path.
void on_view_close(WebKitWebView*, gpointer data) { let_go(*static_cast<MainWindow*>(data)); }

// A navigation of the page (a reload) whose before-unload handlers hold it goes ahead all the
// same: it ends nothing that the window's close ends, and WebKit's dialog is never shown.
gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    return FALSE;
  webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  return TRUE;
}

}  // namespace

void connect_close_hooks(MainWindow& main) {
  g_signal_connect(main.view, "close", G_CALLBACK(on_view_close), &main);
  g_signal_connect(main.view, "script-dialog", G_CALLBACK(on_script_dialog), &main);
}

bool hold_close_for_page(MainWindow& main, std::string_view page_origin) {
  CloseFacts facts;
  facts.forced = main.closing.forced;
  facts.page_allowed = main.closing.page_allowed;
  facts.answer_overdue = main.closing.answer_overdue;
  facts.asking = main.closing.asking;
  if (main.view) {
    const char* uri = webkit_web_view_get_uri(main.view);
    facts.own_page = uri && webview::is_own_page(uri, page_origin);
    facts.page_responsive = webkit_web_view_get_is_web_process_responsive(main.view);
  }
  switch (decide_close(facts)) {
    case CloseStep::Close:
      stop_answer_timer(main);
      main.closing.asking = false;
      return false;
    case CloseStep::Wait:
      return true;
    case CloseStep::AskPage:
      main.closing.asking = true;
      main.closing.answer_timer = g_timeout_add(kAnswerTimeoutMs, on_answer_overdue, &main);
      webkit_web_view_evaluate_javascript(main.view, kAskPageScript, -1, nullptr, nullptr, nullptr,
                                          on_page_answered, &main);
      return true;
  }
  return false;
}

void forget_close(MainWindow& main) {
  stop_answer_timer(main);
  main.closing.asking = false;
}

}  // namespace corvane_desktop::shell
