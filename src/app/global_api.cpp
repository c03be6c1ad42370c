/*
 * Produces the script injected into each page from a JavaScript template. global_api_script fills
 * the template's @KEY@, @CHANNEL@ and @DRAG@ markers with the channel key, the message handler's
 * name and the drag attribute. In the page, one invoke function posts the keyed message text and
 * resolves or rejects with the answer. The event, window, webview, app, store and plugin members
 * are thin wrappers that call invoke with a command name and arguments. The finished objects are
 * frozen and set on window as non-enumerable, read-only properties.
 */
#include "app/global_api.hpp"

namespace corvane_desktop {
namespace {

constexpr std::string_view kScript = R"JS((() => {
  if (window.__SHELL__ || window.top !== window) return;
  // The key reaches no function that page script can replace: what is called with the message
  // text is taken before any page script runs, and the text is joined with the + operator.
  const KEY = "@KEY@";
  const channel = window.webkit.messageHandlers["@CHANNEL@"];
  const post = channel.postMessage.bind(channel);
  const { stringify, parse } = JSON;
  const toText = String;
  const invoke = (cmd, args) => {
    const argsText = stringify(args ?? {}) ?? "{}";
    const text = '{"key":"' + KEY + '","cmd":' + stringify(toText(cmd)) + ',"args":' + argsText + "}";
    return post(text).then((answerText) => {
      const answer = parse(answerText);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  };

  const listeners = new Map();
  let nextListener = 1;
  const dispatchEvent = (event, payload) => {
    const handlers = listeners.get(event);
    if (!handlers) return;
    for (const [id, handler] of [...handlers]) {
      try {
        handler({ event, id, payload });
      } catch (error) {
        console.error(error);
      }
    }
  };
  const unlisten = (event, id) => {
    const handlers = listeners.get(event);
    if (handlers) handlers.delete(id);
    return invoke("plugin:event|unlisten", { event, eventId: id }).catch(() => null);
  };
  const event = {
    async listen(event, handler) {
      await invoke("plugin:event|listen", { event });
      const id = nextListener++;
      if (!listeners.has(event)) listeners.set(event, new Map());
      listeners.get(event).set(id, handler);
      return () => {
        unlisten(event, id);
      };
    },
    async once(event, handler) {
      const stop = await this.listen(event, (e) => {
        stop();
        handler(e);
      });
      return stop;
    },
    unlisten,
    emit: (event, payload) => invoke("plugin:event|emit", { event, payload: payload ?? null }),
    emitTo: (target, event, payload) =>
      invoke("plugin:event|emit_to", { target, event, payload: payload ?? null }),
  };

  const windowHandle = (label) => {
    const call = (command, extra) => invoke("plugin:window|" + command, { label, ...extra });
    return {
      label,
      minimize: () => call("minimize"),
      toggleMaximize: () => call("toggle_maximize"),
      close: () => call("close"),
      setFocus: () => call("set_focus"),
      startDragging: () => call("start_dragging"),
      isMaximized: () => call("is_maximized"),
      isMinimized: () => call("is_minimized"),
      isFullscreen: () => call("is_fullscreen"),
      isFocused: () => call("is_focused"),
      isDecorated: () => call("is_decorated"),
      isResizable: () => call("is_resizable"),
      isVisible: () => call("is_visible"),
      isClosable: () => call("is_closable"),
      isMaximizable: () => call("is_maximizable"),
      isMinimizable: () => call("is_minimizable"),
      isEnabled: () => call("is_enabled"),
      isAlwaysOnTop: () => call("is_always_on_top"),
      title: () => call("title"),
      theme: () => call("theme"),
      scaleFactor: () => call("scale_factor"),
      innerSize: () => call("inner_size"),
      outerSize: () => call("outer_size"),
      innerPosition: () => call("inner_position"),
      outerPosition: () => call("outer_position"),
      currentMonitor: () => call("current_monitor"),
      primaryMonitor: () => call("primary_monitor"),
      availableMonitors: () => call("available_monitors"),
      cursorPosition: () => call("cursor_position"),
      listen: (name, handler) => event.listen(name, handler),
      emit: (name, payload) => event.emit(name, payload),
    };
  };
  const current = windowHandle("main");
  const windowApi = {
    getCurrentWindow: () => current,
    getAllWindows: async () => (await invoke("plugin:window|get_all_windows", {})).map(windowHandle),
  };
  const webviewApi = {
    getCurrentWebview: () => ({
      label: "main",
      position: () => invoke("plugin:webview|webview_position", { label: "main" }),
      size: () => invoke("plugin:webview|webview_size", { label: "main" }),
    }),
    getAllWebviews: () => invoke("plugin:webview|get_all_webviews", {}),
  };
  const app = {
    getName: () => invoke("plugin:app|name", {}),
    getVersion: () => invoke("plugin:app|version", {}),
    getIdentifier: () => invoke("plugin:app|identifier", {}),
    getShellVersion: () => invoke("plugin:app|shell_version", {}),
  };

  class Store {
    constructor(rid, path) {
      this.rid = rid;
      this.path = path;
    }
    set(key, value) { return invoke("plugin:store|set", { rid: this.rid, key, value }); }
    async get(key) {
      const [value, exists] = await invoke("plugin:store|get", { rid: this.rid, key });
      return exists ? value : undefined;
    }
    has(key) { return invoke("plugin:store|has", { rid: this.rid, key }); }
    delete(key) { return invoke("plugin:store|delete", { rid: this.rid, key }); }
    clear() { return invoke("plugin:store|clear", { rid: this.rid }); }
    reset() { return invoke("plugin:store|reset", { rid: this.rid }); }
    keys() { return invoke("plugin:store|keys", { rid: this.rid }); }
    values() { return invoke("plugin:store|values", { rid: this.rid }); }
    entries() { return invoke("plugin:store|entries", { rid: this.rid }); }
    length() { return invoke("plugin:store|length", { rid: this.rid }); }
    reload() { return invoke("plugin:store|reload", { rid: this.rid }); }
    save() { return invoke("plugin:store|save", { rid: this.rid }); }
  }

  const shell = {
    core: { invoke },
    event,
    window: windowApi,
    webviewWindow: windowApi,
    webview: webviewApi,
    app,
  };
  shell.deepLink = {
    getCurrent: () => invoke("plugin:deep-link|get_current", {}),
    onOpenUrl: (handler) => event.listen("deep-link://new-url", (e) => handler(e.payload)),
  };
  shell.dialog = {
    message: (message, options) => {
      const o = typeof options === "string" ? { title: options } : options ?? {};
      return invoke("plugin:dialog|message", { message: String(message), ...o });
    },
    open: (options) => invoke("plugin:dialog|open", { options: options ?? {} }),
    save: (options) => invoke("plugin:dialog|save", { options: options ?? {} }),
  };
  shell.notification = {
    isPermissionGranted: () => invoke("plugin:notification|is_permission_granted", {}),
    requestPermission: () => invoke("plugin:notification|request_permission", {}),
    sendNotification: (options) => {
      const o = typeof options === "string" ? { title: options } : options;
      return invoke("plugin:notification|notify", o);
    },
  };
  shell.os = {
    arch: () => invoke("plugin:os|arch", {}),
    exeExtension: () => invoke("plugin:os|exe_extension", {}),
    family: () => invoke("plugin:os|family", {}),
    locale: () => invoke("plugin:os|locale", {}),
    type: () => invoke("plugin:os|os_type", {}),
    platform: () => invoke("plugin:os|platform", {}),
    version: () => invoke("plugin:os|version", {}),
  };
  shell.store = {
    load: async (path, options) => new Store(await invoke("plugin:store|load", { path, ...(options ?? {}) }), path),
    getStore: async (path) => {
      const rid = await invoke("plugin:store|get_store", { path });
      return rid == null ? null : new Store(rid, path);
    },
  };
  shell.windowState = {
    saveWindowState: (flags) => invoke("plugin:window-state|save_window_state", { flags: flags ?? 0 }),
    restoreStateCurrent: (flags) =>
      invoke("plugin:window-state|restore_state", { label: "main", flags: flags ?? 0 }),
  };

  const freeze = (o) => {
    for (const v of Object.values(o)) if (v && typeof v === "object" && !Object.isFrozen(v)) freeze(v);
    return Object.freeze(o);
  };
  Object.defineProperty(window, "__SHELL__", { value: freeze(shell), enumerable: false });
  Object.defineProperty(window, "__SHELL_INTERNALS__", {
    value: Object.freeze({ invoke, dispatchEvent }),
    enumerable: false,
  });

  const dragAttribute = "@DRAG@";
  document.addEventListener("mousedown", (e) => {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest("[" + dragAttribute + "]");
    if (!region || region.getAttribute(dragAttribute) === "false") return;
    if (e.target.closest("button, a, input, select, textarea, [role=button]") !== null) return;
    e.preventDefault();
    invoke("plugin:window|" + (e.detail === 2 ? "internal_toggle_maximize" : "start_dragging"), {
      label: "main",
    }).catch(() => null);
  });
})();
)JS";

// Replaces every occurrence of `token` in `text` with `value`, from left to right.
void replace_all(std::string& text, std::string_view token, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself contains the token is not
  // replaced again and the loop ends. For "@KEY@" and a 32-digit key, the next search starts 32
  // bytes past the start of the replacement.
  for (auto pos = text.find(token); pos != std::string::npos;
       pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

}  // namespace

// Each call builds a fresh copy of the template. The order of the three replacements matters only
// if a substituted value contains a later marker.
std::string global_api_script(std::string_view channel_key) {
  std::string script(kScript);
  // The key lands inside a double-quoted JavaScript string. build_context passes the 32 hex digits
  // from random_key, which need no escaping there.
  replace_all(script, "@KEY@", channel_key);
  // Names the entry of window.webkit.messageHandlers whose postMessage the script binds before any
  // page script runs. Without a handler of this name, channel is undefined and the script stops at
  // that line.
  replace_all(script, "@CHANNEL@", kChannelName);
  // The attribute name goes into both getAttribute and the "[" + name + "]" selector of the
  // mousedown listener. A primary-button press inside such a region calls start_dragging, and a
  // double click (event detail 2) calls internal_toggle_maximize. Neither happens when the
  // region's value is "false" or the press lands on a button, link, form field or role=button
  // element.
  replace_all(script, "@DRAG@", kDragRegionAttribute);
  return script;
}

}  // namespace corvane_desktop
