"""Assistant answers that do not end well. The stand-in Bridge's answer held silent after its
first piece ends when its client goes away or the stand-in stops. In the real window against
the stand-in: such an answer ends at the idle limit, broken off, with the composer free, and
reads broken off after a restart; an attached run cut after a step says its error; a step the
Bridge refused keeps the run from reading as complete; a long word wraps inside the panel.
Against a hostile Bridge of its own (this file, run as the program's Bridge): thousands of
waiting reads and opens leave the program running with its threads bounded; an answer whose
head never comes reads as unreachable; a stream the page left behind ends after its last read."""

from __future__ import annotations

import json
import os
import socket
import sys
import threading
import time
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from types import SimpleNamespace

import pytest

import harness
import ui
from copilot import (ServiceBridge, ask, button, close_copilot, control, idle, last_entry,
                     open_copilot, panel_text, run, use_clinic_demo, wait_for_handle)
from ui import wait

QUESTION = "Which tables does the schema have?"
IDLE_TEXT = "Vantry stopped answering: nothing arrived for 45 seconds."
BROKEN_OFF = "Broken off — this answer is incomplete."
# The idle limit of a chat answer, and time enough on top for a loaded machine.
CHAT_IDLE_S = 45
ENDS_WITHIN_S = CHAT_IDLE_S + 40


# The stand-in's held answer, read raw off the wire.

CHAT_BODY = json.dumps({"messages": [{"role": "user", "content": "keys?"}], "posture": "ask"})


def post_json(base: str, path: str, body: dict) -> int:
    request = urllib.request.Request(base + path, data=json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.status


def open_held_answer(port: int) -> socket.socket:
    """A chat answer held silent after its first piece, read up to that piece."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=10)
    sock.sendall((f"POST /api/ai/chat-stream HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                  f"Content-Type: application/json\r\nContent-Length: {len(CHAT_BODY)}\r\n\r\n"
                  f"{CHAT_BODY}").encode())
    received = b""
    while b'"delta"' not in received:
        piece = sock.recv(4096)
        assert piece, f"the answer ended before its first piece: {received!r}"
        received += piece
    return sock


def open_connections(port: int) -> int:
    """Sockets of the stand-in's port still connected, or closed by the client only."""
    count = 0
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        for row in Path(table).read_text().splitlines()[1:]:
            fields = row.split()
            local_port = int(fields[1].rsplit(":", 1)[1], 16)
            if local_port == port and fields[3] in ("01", "08"):  # ESTABLISHED, CLOSE_WAIT
                count += 1
    return count


@pytest.fixture
def service_bridge(build_dir, tmp_path):
    profile = harness.Profile.create(tmp_path)
    bridge = ServiceBridge(harness.bridge_binary(build_dir), profile, {})
    yield bridge
    bridge.stop()


def test_a_held_answer_ends_when_its_client_goes_away_or_the_bridge_stops(service_bridge):
    bridge = service_bridge
    port = int(bridge.base.rsplit(":", 1)[1])
    for _ in range(3):
        assert post_json(bridge.base, "/control/ai/next-stream",
                         {"fault": "silent-after-step"}) == 200
        held = open_held_answer(port)
        # Held: no further event comes while the client stays.
        held.settimeout(1.0)
        later = b""
        until = time.monotonic() + 1.5
        try:
            while time.monotonic() < until:
                piece = held.recv(4096)
                assert piece, "the held answer ended while its client stayed"
                later += piece
        except TimeoutError:
            pass
        assert b'"delta"' not in later and b'"done"' not in later, later
        held.close()
        wait(timeout=10, poll=0.1).until(lambda _: open_connections(port) == 0,
                                         "the held answer lives on")

    assert post_json(bridge.base, "/control/ai/next-stream", {"fault": "silent-after-step"}) == 200
    held = open_held_answer(port)
    try:
        bridge.process.terminate()
        assert bridge.process.wait(10) == 0
    finally:
        held.close()


# The program's view of answers that do not end well.

@pytest.fixture(scope="module")
def assistant(launch, keyring, build_dir, tmp_path_factory):
    """One program with the stand-in Bridge as its child; `restart` starts it again on the same
    profile."""
    ui.store_session(keyring)
    profile = harness.Profile.create(tmp_path_factory.mktemp("stream-limits"))
    env = {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))}
    state = SimpleNamespace(app=None)

    def start():
        state.app = launch(profile, env)
        wait_for_handle(state.app)
        use_clinic_demo(state.app)

    def restart():
        state.app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        assert state.app.wait_exit(15)
        state.app.stop()
        start()

    state.restart = restart
    start()
    yield state
    state.app.stop()


@pytest.fixture
def window(assistant):
    """The program of the moment, named so that a failing test's window is saved."""
    return assistant.app


def arm(app, fault: str) -> None:
    assert control(app, "/control/ai/next-stream", {"fault": fault})["status"] == 200


def fresh_thread(app) -> None:
    open_copilot(app)
    button(app, "Start new thread").click()
    wait(app).until(lambda s: "New conversation" in panel_text(app))


def composer_disabled(app) -> bool:
    return app.session.execute_script(
        "const c = document.querySelector(\"textarea[aria-label='Message Vantry']\");"
        "return c !== null && c.disabled")


def submit_agent(app, prompt: str, plan: list[str]):
    """An attached run of the approved plan, asked from page script; answers the store's error."""
    return run(app, """
        await h.store.getState().submitAgent(args[0], h.context(), { approvedPlan: args[1] });
        return h.store.getState().lastError;
    """, prompt, plan, timeout=60)


def test_a_silent_answer_ends_at_the_idle_limit_broken_off(assistant, build_dir):
    app = assistant.app
    fresh_thread(app)
    arm(app, "silent-after-step")
    ask(app, QUESTION)
    # The first piece arrives, then nothing more: the composer waits for the answer.
    wait(app, 30).until(lambda s: "Here" in last_entry(app))
    assert composer_disabled(app)
    assert IDLE_TEXT not in panel_text(app)

    # The conversation is drawn a render after the store changed: wait for the error itself.
    wait(app, ENDS_WITHIN_S).until(lambda s: idle(app) and IDLE_TEXT in panel_text(app))
    text = panel_text(app)
    assert f"Error: {IDLE_TEXT}" in text
    assert BROKEN_OFF in text
    assert "Thinking…" not in text
    harness.save_screenshot(app, build_dir, "copilot-answer-broken-off.png")

    # The composer takes the next question, and the Bridge answers it whole.
    ask(app, QUESTION)
    wait(app, 30).until(lambda s: idle(app) and "tokens" in last_entry(app))
    assert "patients" in last_entry(app) and BROKEN_OFF not in last_entry(app)

    assistant.restart()
    app = assistant.app
    open_copilot(app)
    wait(app, 30).until(lambda s: IDLE_TEXT in panel_text(app))
    assert BROKEN_OFF in panel_text(app)
    close_copilot(app)


def test_a_run_cut_after_a_step_says_its_error_in_the_message(window):
    app = window
    fresh_thread(app)
    arm(app, "fail-after-step")
    error = submit_agent(app, "Inspect the connected schema",
                         ["Inspect the connected schema", "Score the last job"])
    # A body cut without its last chunk reads as cut, or as ended without the closing event.
    assert error in ("The Bridge's answer broke off before it was complete.",
                     "The agent run ended early.")
    wait(app).until(lambda s: idle(app) and f"Error: {error}" in panel_text(app))
    text = panel_text(app)
    assert "inspect_schema" in text and "summarize_last_job" not in text
    assert BROKEN_OFF in text
    assert "Run complete" not in text


def test_a_refused_seed_step_does_not_read_as_complete(window, build_dir):
    app = window
    fresh_thread(app)
    # The stand-in's default approval ceiling is read-only: the write is refused.
    assert submit_agent(app, "Seed the configured target",
                        ["Inspect the connected schema", "[seed_target] Seed the target"]) is None
    outcome = run(app, "return h.store.getState().getActiveThread().messages.at(-1).runStatus;")
    assert outcome == "Success"
    # The panel draws a frame behind the store.
    text = wait(app).until(lambda s: (lambda t: t if "A step was refused, so the run did not "
                                      "complete." in t else None)(panel_text(app)))
    assert "seed_target" in text and "refused" in text.lower()
    assert "Run complete" not in text
    harness.save_screenshot(app, build_dir, "copilot-run-refused-step.png")


def test_a_long_word_in_an_answer_wraps_inside_the_panel(window):
    app = window
    fresh_thread(app)
    run(app, """
        const store = h.store;
        const thread = store.getState().getActiveThread();
        const word = "x".repeat(600);
        const at = thread.createdAt;
        store.setState({ threads: { ...store.getState().threads, [thread.id]: { ...thread,
          messages: [
            { id: "m-long-q", role: "user", content: word, timestamp: at },
            { id: "m-long-a", role: "assistant", content: "Answer: " + word, timestamp: at },
          ] } } });
    """)
    wait(app).until(lambda s: "Answer: xxx" in panel_text(app))
    widths = app.session.execute_script("""
        const list = document.querySelector("ul[aria-label=Conversation]");
        const scroller = list.parentElement;
        const right = scroller.getBoundingClientRect().right;
        return { scroll: scroller.scrollWidth, client: scroller.clientWidth,
                 beyond: [...list.children].filter((li) =>
                   li.getBoundingClientRect().right > right + 0.5).length };
    """)
    assert widths["scroll"] <= widths["client"], widths
    assert widths["beyond"] == 0, widths


# --- a hostile stream Bridge, run by the program as its Bridge --------------------------------

class StreamBridge(BaseHTTPRequestHandler):
    """/api/ai/held: a head, then nothing; /api/ai/silent: not even a head; /api/ai/endless: a
    line every 50 ms for as long as the client stays. Each notes in the state file how many of
    its answers are open and when their clients left (monotonic seconds)."""

    protocol_version = "HTTP/1.1"
    state_file: Path
    lock = threading.Lock()
    state = {"open": 0, "left": {}}

    def log_message(self, *args) -> None:
        pass

    def note(self, opened: int, left: str | None = None) -> None:
        with self.lock:
            self.state["open"] += opened
            if left is not None:
                self.state["left"].setdefault(left, []).append(time.monotonic())
            # Written whole, then renamed, so a reader never sees half a file.
            part = self.state_file.with_suffix(".part")
            part.write_text(json.dumps(self.state))
            part.replace(self.state_file)

    def head(self) -> None:
        self.send_response(200)
        self.send_header("Content-Type", "application/x-ndjson")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.wfile.flush()

    def hold(self) -> None:
        try:
            while self.connection.recv(1024):
                pass
        except OSError:
            pass

    def endless(self) -> None:
        line = (json.dumps({"delta": "x" * 1000}) + "\n").encode()
        try:
            while True:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(line), line))
                self.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass

    def do_GET(self) -> None:  # noqa: N802 - the server's naming
        path = self.path.split("?")[0]
        kind = path.removeprefix("/api/ai/")
        if path in ("/api/health", "/api/ai/health"):
            body = json.dumps({"success": True, "data": {"status": "ok"}}).encode()
            self.send_response(200)
            self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if kind not in ("held", "silent", "endless"):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.note(1)
        if kind != "silent":
            self.head()
        if kind == "endless":
            self.endless()
        else:
            self.hold()
        self.note(-1, kind)
        self.close_connection = True


def serve(state_file: str) -> None:
    StreamBridge.state_file = Path(state_file)
    server = ThreadingHTTPServer(("127.0.0.1", int(os.environ["ALDREM_BRIDGE_PORT"])),
                                 StreamBridge)
    server.daemon_threads = True
    server.serve_forever()


@pytest.fixture
def hostile(launch, profile, build_dir, tmp_path):
    state = tmp_path / "stream-bridge.json"
    bridge = tmp_path / "Aldrem.Bridge"
    bridge.write_text(f"#!/bin/sh\nexec '{sys.executable}' '{Path(__file__).resolve()}' "
                      f"serve '{state}'\n")
    bridge.chmod(0o755)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(bridge)})
    wait(app, 30).until(
        lambda s: app.invoke("get_bridge_status").get("value") == {"type": "Healthy"})
    app.bridge_state = lambda: json.loads(state.read_text()) if state.exists() else {}
    yield app
    app.stop()


def threads(app) -> int:
    return len(os.listdir(f"/proc/{app.pid}/task"))


class ThreadWatch:
    """The most threads the program had while the block ran."""

    def __init__(self, app):
        self.app, self.most, self._stop = app, threads(app), threading.Event()

    def __enter__(self):
        def sample():
            while not self._stop.wait(0.01):
                try:
                    self.most = max(self.most, threads(self.app))
                except OSError:
                    return
        self._thread = threading.Thread(target=sample, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()


# Fires `count` calls of one command at once and answers how they settled once all but `pending`
# have: {"values": [...], "errors": [...]}.
FIRE = """
const [command, argsList, pending, done] = arguments;
const settled = { values: [], errors: [] };
const check = () => {
  if (settled.values.length + settled.errors.length === argsList.length - pending) done(settled);
};
for (const args of argsList) {
  window.__SHELL__.core.invoke(command, args).then(
    (value) => { settled.values.push(value); check(); },
    (error) => { settled.errors.push(String(error)); check(); });
}
"""


def fire(app, command: str, args_list: list[dict], pending: int) -> dict:
    app.session.set_script_timeout(120)
    return app.session.execute_async_script(FIRE, command, args_list, pending)


# The host reads at most this many streams at once, each with one waiting read; its other
# threads are the program's own.
STREAMS = 16
THREAD_ROOM = STREAMS + 8
TOO_MANY = ("Too many answers are being read at once (16 is the most). Wait for one to end, "
            "then ask again.")


def test_thousands_of_waiting_reads_and_opens_leave_the_program_running(hostile):
    app = hostile
    held = {"method": "GET", "path": "/api/ai/held"}
    assert app.invoke("open_bridge_stream", {"stream": "first", **held})["value"] == \
        {"outcome": "open", "status": 200}
    before = threads(app)

    # One read of a stream waits; the others are answered at once.
    with ThreadWatch(app) as watch:
        reads = fire(app, "read_bridge_stream", [{"stream": "first"}] * 4000, pending=1)
    assert app.is_running()
    assert reads["values"] == []
    assert set(reads["errors"]) == {"a read of this stream is waiting already: first"}, \
        set(reads["errors"])
    assert watch.most <= before + THREAD_ROOM, (before, watch.most)

    # Streams past the cap are refused with the reason the page shows.
    opens = [{"stream": f"more-{i}", **held} for i in range(4000)]
    with ThreadWatch(app) as watch:
        opened = fire(app, "open_bridge_stream", opens, pending=0)
    assert app.is_running()
    assert opened["errors"] == []
    outcomes = [value["outcome"] for value in opened["values"]]
    assert outcomes.count("open") == STREAMS - 1, outcomes.count("open")
    assert outcomes.count("refused") == 4000 - (STREAMS - 1)
    assert {value.get("reason") for value in opened["values"] if value["outcome"] == "refused"} \
        == {TOO_MANY}
    assert watch.most <= before + THREAD_ROOM, (before, watch.most)
    wait(app, 30).until(lambda s: app.bridge_state().get("open") == STREAMS)

    # Closed, the streams end, and the idle workers go.
    closes = [{"stream": "first"}] + [{"stream": args["stream"]} for args in opens]
    assert fire(app, "close_bridge_stream", closes, pending=0)["errors"] == []
    wait(app, 30).until(lambda s: app.bridge_state().get("open") == 0)
    wait(app, 60).until(lambda s: threads(app) <= before + 2,
                        f"threads stay at {threads(app)}, {before} before the streams")
    assert app.is_running()


# The host's limit for an answer's head.
HEAD_WAIT_S = 30
# A stream nobody reads ends this long after its last read.
ABANDONED_S = 30


# Starts a command whose answer may take longer than one WebDriver call; `answer` reads it.
START = """
const [command, args, key] = arguments;
window.__answers = window.__answers || {};
window.__SHELL__.core.invoke(command, args).then(
  (value) => { window.__answers[key] = { value }; },
  (error) => { window.__answers[key] = { error: String(error) }; });
"""


def answer(app, key: str):
    return app.session.execute_script("return (window.__answers || {})[arguments[0]] || null",
                                      key)


def test_a_bridge_that_never_answers_is_unreachable_and_a_stream_left_behind_ends(hostile):
    app = hostile
    # The open waits for a head that never comes, then says no answer came.
    started = time.monotonic()
    app.session.execute_script(START, "open_bridge_stream",
                               {"stream": "s", "method": "GET", "path": "/api/ai/silent"}, "s")
    opened = wait(app, HEAD_WAIT_S + 40).until(lambda s: answer(app, "s"))
    assert opened == {"value": {"outcome": "unreachable", "refused": False}}, opened
    assert time.monotonic() - started >= HEAD_WAIT_S - 1
    assert app.invoke("read_bridge_stream", {"stream": "s"})["value"] == \
        {"text": "", "state": "closed"}
    wait(app, 10).until(lambda s: app.bridge_state().get("left", {}).get("silent"))

    # A stream read once and then left: the Bridge's generation ends after the last read.
    assert app.invoke("open_bridge_stream", {"stream": "e", "method": "GET",
                                             "path": "/api/ai/endless"})["value"]["outcome"] == "open"
    read = app.invoke("read_bridge_stream", {"stream": "e"})["value"]
    last_read = time.monotonic()
    assert read["state"] == "open" and '"delta"' in read["text"], read
    left = wait(app, ABANDONED_S + 40).until(
        lambda s: app.bridge_state().get("left", {}).get("endless"))
    assert left[0] - last_read >= ABANDONED_S - 1, left[0] - last_read
    assert app.is_running()


if __name__ == "__main__" and sys.argv[1:2] == ["serve"]:
    serve(sys.argv[2])
