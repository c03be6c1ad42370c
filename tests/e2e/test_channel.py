"""The command channel under hostile page script: malformed and deep messages, frames and script
that try to learn the channel key, lone surrogates, and the window's colour before the page."""

import contextlib
import json
import zlib

import pytest
from selenium.common.exceptions import TimeoutException, WebDriverException

from ui import wait

POST_RAW = """
const [message, done] = arguments;
window.webkit.messageHandlers.corvane.postMessage(message).then(
  (answer) => done({ answer }), (error) => done({ failed: String(error) }));
"""

REFUSED_MESSAGES = [
    ('{"key": null}', "the caller is not this program's page"),
    ('{"key": 5, "cmd": "get_session"}', "the caller is not this program's page"),
    ('{"key": {}}', "the caller is not this program's page"),
    ('{"key": "guess", "cmd": "append_diagnostics_log", "args": {"text": "x"}}',
     "the caller is not this program's page"),
    # A raw lone surrogate ends the text where the engine converts it to UTF-8.
    ('{"key": "a\ud800", "cmd": "get_session"}', "unreadable message: parse error"),
    ('{"key": ', "unreadable message: parse error"),
    ("[]", "unreadable message: expected a JSON object"),
    pytest.param('{"key": "x", "args": ' + "[" * 100_000 + "]" * 100_000 + "}",
                 "the caller is not this program's page", id="100000-deep-without-key"),
    ({"key": None}, "unreadable message: expected a JSON text"),
    (5, "unreadable message: expected a JSON text"),
]


def post_raw(app, message):
    return app.session.execute_async_script(POST_RAW, message)


@pytest.mark.parametrize("message, reason", REFUSED_MESSAGES)
def test_malformed_messages_are_answered_with_an_error_and_the_host_stays_up(app, message, reason):
    result = post_raw(app, message)
    assert "answer" in result, result
    answer = json.loads(result["answer"])
    assert answer["ok"] is False and reason in answer["error"], answer
    assert app.is_running()
    assert app.invoke("get_bridge_status")["ok"]


def test_arguments_the_commands_cannot_read_are_refused_or_ignored_without_a_crash(app):
    assert app.invoke("plugin:window|monitor_from_point", {"x": "a", "y": {}})["ok"]
    deep = app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        // The engine's own JSON writer stops short of 100,000 levels; the reader is tested
        // that deep in the unit tests.
        let value = 0;
        for (let i = 0; i < 5000; i++) value = [value];
        const invoke = window.__SHELL__.core.invoke;
        Promise.allSettled([
          invoke("plugin:event|emit", { event: "deep", payload: value }),
          invoke("plugin:store|get", { rid: 1, key: value }),
        ]).then((all) => done(all.map((r) => r.status + ": " + String(r.reason ?? r.value))));
    """)
    assert deep == [
        "rejected: invalid args for command `plugin:event|emit`: nested deeper than 128 levels",
        "rejected: invalid args for command `plugin:store|get`: nested deeper than 128 levels",
    ]
    assert app.is_running()
    assert app.invoke("get_bridge_status")["ok"]


def test_a_lone_surrogate_arrives_as_a_replacement_character(app):
    received = app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const shell = window.__SHELL__;
        const codes = (text) => Array.from(text, (c) => c.codePointAt(0));
        shell.event.listen("channel-probe", (e) => done(codes(e.payload)))
          .then(() => shell.event.emit("channel-probe", "a" + String.fromCharCode(0xD800) + "b"))
          .catch((error) => done(String(error)));
    """)
    assert received == [ord("a"), 0xFFFD, ord("b")]


# Replaces everything the page's invoke could hand the key to, runs a real invoke, restores
# the originals and answers every key-like text that the replacements saw.
INTERCEPT = """
const done = arguments[arguments.length - 1];
const seen = [];
const originals = { stringify: JSON.stringify, parse: JSON.parse, String: window.String };
const handler = window.webkit.messageHandlers.corvane;
const proto = Object.getPrototypeOf(handler);
const post = proto.postMessage;
const spy = function (message) { seen.push(message); return post.call(this, message); };
handler.postMessage = spy;
proto.postMessage = spy;
JSON.stringify = function (value, ...rest) {
  seen.push(value);
  return originals.stringify.call(JSON, value, ...rest);
};
JSON.parse = function (text, ...rest) {
  seen.push(text);
  return originals.parse.call(JSON, text, ...rest);
};
window.String = function (value) { seen.push(value); return originals.String(value); };
Object.defineProperty(Object.prototype, "toJSON", {
  configurable: true, writable: true,
  value: function () { seen.push(this); return Object.assign({}, this); },
});
const restore = () => {
  delete Object.prototype.toJSON;
  Object.assign(JSON, { stringify: originals.stringify, parse: originals.parse });
  window.String = originals.String;
  delete handler.postMessage;
  proto.postMessage = post;
};
window.__SHELL__.core.invoke("get_bridge_status", { probe: { nested: true } }).then(
  (value) => {
    restore();
    const texts = [];
    for (const item of seen) {
      if (typeof item === "string") texts.push(item);
      else if (item && typeof item === "object") {
        if (typeof item.key === "string") texts.push(item.key);
        try { texts.push(JSON.stringify(item)); } catch {}
      }
    }
    const candidates = new Set();
    for (const text of texts) for (const m of text.matchAll(/[0-9a-f]{32}/g)) candidates.add(m[0]);
    for (const text of texts) if (/^[0-9a-zA-Z]{16,}$/.test(text)) candidates.add(text);
    done({ value, candidates: [...candidates] });
  },
  (error) => { restore(); done({ error: String(error) }); });
"""

# Posts, from whatever frame it runs in, a diagnostics line under each candidate key.
STEAL = """
const [candidates, done] = arguments;
const channel = window.webkit?.messageHandlers?.corvane;
if (!channel) return done({ channel: false, shell: typeof window.__SHELL__ });
Promise.all(candidates.map((key) => channel.postMessage(JSON.stringify(
  { key, cmd: "append_diagnostics_log", args: { text: "stolen " + key } })))).then(
  (answers) => done({ channel: true, shell: typeof window.__SHELL__,
                      answers: answers.map((a) => JSON.parse(a)) }),
  (error) => done({ channel: true, error: String(error) }));
"""

SANDBOXED_FRAME = """
const [done] = arguments;
const frame = document.createElement("iframe");
frame.id = "channel-probe-frame";
frame.sandbox = "allow-scripts";
frame.srcdoc = "<p>probe</p>";
frame.onload = () => done(frame);
document.body.appendChild(frame);
"""


def test_page_script_cannot_learn_the_key_and_other_frames_are_refused(app, module_profile):
    seen = app.session.execute_async_script(INTERCEPT)
    # These runs have no Bridge executable: the start failed before its child.
    assert (seen.get("value") or {}).get("type") == "Failed", seen
    # Nothing that page script can replace saw the key: what they saw does not unlock the channel.
    candidates = seen["candidates"]
    top = app.session.execute_async_script(STEAL, candidates)
    assert all(not a["ok"] for a in top.get("answers", [])), top

    frame = app.session.execute_async_script(SANDBOXED_FRAME)
    try:
        app.session.switch_to.frame(frame)
        assert app.session.execute_script("return String(window.origin)") == "null"
        inside = app.session.execute_async_script(STEAL, candidates + ["0" * 32])
    finally:
        app.session.switch_to.default_content()
        app.session.execute_script("document.getElementById('channel-probe-frame').remove()")
    assert inside["shell"] == "undefined", inside
    for answer in inside.get("answers", []):
        assert answer == {"ok": False,
                          "error": "invoke refused: the caller is not this program's page"}
    log = module_profile.home / ".aldrem" / "logs" / "diagnostics.log"
    assert "stolen" not in (log.read_text() if log.exists() else "")
    assert app.invoke("append_diagnostics_log", {"text": "channel still works"})["ok"]


def png_pixel(png: bytes, x: int, y: int) -> tuple[int, int, int]:
    """The RGB of one pixel of an 8-bit, non-interlaced RGB or RGBA PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    position, header, data = 8, b"", b""
    while position < len(png):
        length = int.from_bytes(png[position:position + 4], "big")
        kind, body = png[position + 4:position + 8], png[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            data += body
    width = int.from_bytes(header[0:4], "big")
    assert header[8] == 8 and header[9] in (2, 6) and header[12] == 0, header
    step = 3 if header[9] == 2 else 4
    raw, stride, previous = zlib.decompress(data), width * step, bytearray(width * step)
    for row in range(y + 1):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b, c = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
    return tuple(previous[x * step:x * step + 3])


def test_window_background(launch, profile):
    """The view shows the theme's background where no page paints (no white flash at start)."""
    app = launch(profile)
    try:
        # An empty page paints nothing: what shows is the view's own background, as before the
        # first paint of a start.
        app.session.get("about:blank")
        wait(app, 10, ignoring=(WebDriverException,)).until(
            lambda s: s.execute_script("return location.href") == "about:blank")
        # The first snapshot may come before the next paint: look again for a few seconds.
        pixels = [None]

        def background(s):
            pixels.append(png_pixel(s.get_screenshot_as_png(), 40, 4))
            return pixels[-1] == (0x0C, 0x0C, 0x0B)

        with contextlib.suppress(TimeoutException):
            wait(app, 5, poll=0.1).until(background)
        assert pixels[-1] == (0x0C, 0x0C, 0x0B)
    finally:
        app.stop()
