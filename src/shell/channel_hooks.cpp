// The command channel in the web view: the injected script, page script's messages and their
// answers.
#include "shell/channel_hooks.hpp"

#include <string>

#include "app/global_api.hpp"
#include "shell/web_view.hpp"

namespace corvane_desktop::shell {

// Wraps the answer as {"ok":true,"value":…} or {"ok":false,"error":…} and measures the serialised
// text against `longest`. A text within the limit is returned as is. A larger one is swapped for a
// short error that names both sizes. For example, with `longest` 10 and a 40-byte text, the page
// gets an error ending "40 bytes, more than 10.".
std::string reply_text(Answer answer, std::size_t longest) {
  nlohmann::ordered_json wire;
  if (auto* value = std::get_if<nlohmann::ordered_json>(&answer))
    wire = {{"ok", true}, {"value", std::move(*value)}};
  else
    wire = {{"ok", false}, {"error", std::move(std::get<std::string>(answer))}};
  // The dump has no indentation and keeps non-ASCII as UTF-8. Invalid UTF-8 inside strings is
  // replaced with U+FFFD instead of throwing.
  std::string text = wire.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() <= longest) return text;
  const nlohmann::ordered_json refused = {
      {"ok", false},
      {"error", "The answer is too large to hand to the page: " + std::to_string(text.size()) +
                    " bytes, more than " + std::to_string(longest) + "."}};
  return refused.dump();
}

namespace {

// Answers page script on the main thread; the answer's value is gone before the engine copies
// its text.
Reply reply_to_page(WebKitScriptMessageReply* reply, JSCContext* js) {
  // These references keep the reply and the JS context alive until `deliver` runs later on the
  // main thread. `deliver` drops both references after handing the value back.
  webkit_script_message_reply_ref(reply);
  g_object_ref(js);
  auto deliver = [reply, js](Answer answer) {
    const std::string text = reply_text(std::move(answer));
    // The JS string is created here and released once the reply has taken it.
    JSCValue* result = jsc_value_new_string(js, text.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  };
  // Each answer is posted through run_on_main, so an answer given on another thread still reaches
  // WebKit on the main thread.
  return Reply([deliver](Answer answer) mutable {
    run_on_main([deliver, answer = std::move(answer)]() mutable { deliver(std::move(answer)); });
  });
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto* host = static_cast<ViewHost*>(data);
  Reply answer = reply_to_page(reply, jsc_value_get_context(value));
  // A message that is not a string reaches the router as no text. The copy made by
  // jsc_value_to_string is freed once receive returns.
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // The view's current address goes to the router with the message. It is null when window `main`
  // has no view.
  const char* uri = host->main.view ? webkit_web_view_get_uri(host->main.view) : nullptr;
  host->router.receive(text_or_none(text), text_or_none(uri), std::move(answer));
  g_free(text);
  // Returning TRUE tells WebKit the message is handled and the answer will come through `reply`.
  return TRUE;
}

}  // namespace

void connect_channel(WebKitUserContentManager* content, ViewHost& host) {
  // The script is injected into the top frame only, at document start, so it runs before the
  // page's own scripts.
  WebKitUserScript* script = webkit_user_script_new(
      host.context.global_api_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference, so this one is released.
  webkit_user_script_unref(script);
  // The detailed signal name limits the handler to messages sent on kChannelName. `host` must
  // outlive the connection.
  std::string signal = "script-message-with-reply-received::" + std::string(kChannelName);
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), &host);
  // A null world name registers the handler in the default script world.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      content, kChannelName.data(), nullptr);
}

// The expression calls dispatchEvent only when window.__SHELL_INTERNALS__ exists, so it does
// nothing on a page where the injected script has not set it up. The event name and payload are
// both passed through json_for_script.
std::string page_event_script(std::string_view event, const nlohmann::ordered_json& payload) {
  return "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.dispatchEvent(" +
         json_for_script(std::string(event)) + "," + json_for_script(payload) + ")";
}

}  // namespace corvane_desktop::shell
