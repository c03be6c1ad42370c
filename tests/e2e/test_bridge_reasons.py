"""What the window says of a Bridge it cannot use: why the program could not start one, a
Bridge that has stopped answering is never shown online, and an endless answer neither stalls
the page nor is read past its bound."""

import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest
from selenium.webdriver.common.by import By

import harness
import ui

BRIDGE_STEP = "Connect Corvane to the Bridge"

DIALOG_TEXT = """
return [...document.querySelectorAll('[role=dialog]')]
  .map((dialog) => dialog.innerText).find((text) => text.includes(arguments[0])) ?? null;
"""


def banner_message(app):
    found = app.session.find_elements(By.CSS_SELECTOR, "[data-testid=bridge-error-banner-message]")
    return found[0].text if found else None


def serve(handler):
    """`handler` served on a free loopback port until `shutdown`; answers the server."""
    server = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def discovered(profile, base):
    """The profile's discovery record names the Bridge at `base`, running as a service."""
    folder = profile.home / ".aldrem" / "bridge"
    folder.mkdir(parents=True)
    (folder / "active.json").write_text(json.dumps({"apiBase": base, "schemaVersion": 1}))


def test_a_missing_bridge_is_told_in_the_views_the_diagnostics_and_the_logs(
        launch, tmp_path, logs):
    profile = harness.Profile.create(tmp_path, first_visit=True)
    missing = profile.root / "nonexistent"
    reason = f"ALDREM_BRIDGE_BIN is set to '{missing}' but the file does not exist"
    told = f"The Bridge could not start: {reason}"
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(missing)})

    # The first run's Bridge step.
    ui.click_button(app, "Generate a population", timeout=30)
    step = ui.wait(app, 30).until(
        lambda s: (text := s.execute_script(DIALOG_TEXT, "can’t reach the Bridge")) and told in text
        and text)
    assert "Connection endpoint" not in step
    ui.click_button(app, "Continue without the Bridge")

    # The banner, and its diagnostics, which say that they were copied.
    ui.wait(app, 30).until(lambda s: banner_message(app) == told)
    ui.click_button(app, "Copy diagnostics")
    toast = ui.wait(app).until(lambda s: next(
        (text for text in ("Copied diagnostics", "Could not copy diagnostics")
         if text in ui.page_text(app)), None))
    diagnostics = profile.home / ".aldrem" / "logs" / "diagnostics.log"
    ui.wait(timeout=10).until(lambda _: diagnostics.exists() and diagnostics.read_text().strip())
    record = json.loads(diagnostics.read_text())
    assert record["code"] == "BRIDGE_START_FAILED" and record["startFailure"] == reason
    if toast == "Copied diagnostics":
        copied = app.session.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, () => done(null));")
        assert copied is None or json.loads(copied)["startFailure"] == reason

    # The settings' Bridge tab names no port.
    ui.go_to(app, "/settings?tab=connection")
    card = ui.wait(app).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=settings-connection]"))
    ui.wait(app).until(lambda s: told in card.text)
    assert "localhost:" not in card.text

    # The Bridge log and the terminal.
    line = f"Corvane could not start the Bridge: {reason}"
    assert line in (profile.home / ".aldrem" / "logs" / "bridge.log").read_text()
    assert line in (logs / "driver.log").read_text(errors="replace")
    app.stop()


class EndlessBridge:
    """A Bridge whose every answer is a 200 that declares a gibibyte and streams it as fast as
    it is read; it counts what each answer sent and which are still sending."""

    def __init__(self):
        self.lock = threading.Lock()
        self.sent = []  # bytes per answer
        self.sending = 0
        owner = self

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _head(self, status, length):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT, DELETE")
                self.send_header("Access-Control-Allow-Headers", "Content-Type")
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(length))
                self.end_headers()

            def do_OPTIONS(self):
                self._head(204, 0)

            def _endless(self):
                self._head(200, 1 << 30)
                chunk = b" " * (1 << 20)
                with owner.lock:
                    owner.sending += 1
                    index = len(owner.sent)
                    owner.sent.append(0)
                try:
                    for _ in range(1 << 10):
                        self.wfile.write(chunk)
                        with owner.lock:
                            owner.sent[index] += len(chunk)
                except OSError:
                    pass
                finally:
                    with owner.lock:
                        owner.sending -= 1
                    self.close_connection = True

            do_GET = do_POST = do_PUT = do_DELETE = _endless

        self.server = serve(Handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def counts(self):
        with self.lock:
            return list(self.sent), self.sending

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def test_an_endless_answer_is_read_only_to_its_bound(launch, tmp_path):
    bridge = EndlessBridge()
    profile = harness.Profile.create(tmp_path)
    discovered(profile, bridge.base)
    try:
        app = launch(profile)
        # The health check reads the status alone.
        ui.wait(app, 30).until(lambda s: ui.bridge_indicator(app) == "online")
        # A call stops reading at its bound and says so.
        ui.go_to(app, "/settings?tab=ai")
        ui.wait(app, 60).until(
            lambda s: "the answer is larger than 32 MiB" in ui.page_text(app))
        # Nothing is read on: every answer has ended (what the engine took in before the page
        # let go is not the page's to bound), and the page still answers.
        ui.wait(timeout=30).until(lambda _: bridge.counts()[1] == 0)
        assert len(bridge.counts()[0]) >= 2
        assert "the answer is larger than 32 MiB" in ui.page_text(app)
        app.stop()
    finally:
        bridge.stop()


class FallingSilentBridge:
    """Answers its health with `headers` until `fall_silent`; then takes every request and never
    answers it. Counts the requests that reached it."""

    def __init__(self, headers):
        self.silent = threading.Event()
        self.released = threading.Event()
        self.requests = 0
        owner = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                owner.requests += 1
                if owner.silent.is_set():
                    owner.released.wait(120)
                    self.close_connection = True
                    return
                body = b'{"success":true,"data":{"status":"ok"}}'
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                for name, value in headers.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(body)

        self.server = serve(Handler)
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def fall_silent(self):
        self.silent.set()
        return self.requests

    def stop(self):
        self.released.set()
        self.server.shutdown()
        self.server.server_close()


@pytest.mark.parametrize("headers", [
    {"Cache-Control": "max-age=600"},
    {"Last-Modified": "Mon, 01 Jan 2024 00:00:00 GMT"},
], ids=["fresh for ten minutes", "fresh by its age"])
def test_a_bridge_that_falls_silent_is_never_shown_online(launch, tmp_path, headers):
    bridge = FallingSilentBridge(headers)
    profile = harness.Profile.create(tmp_path)
    discovered(profile, bridge.base)
    try:
        app = launch(profile)
        ui.wait(app, 30).until(lambda s: ui.bridge_indicator(app) == "online")
        before = bridge.fall_silent()
        ui.wait(app, 30).until(lambda s: ui.bridge_banner(app) == "offline")
        # Three more health requests reach the Bridge, and none is answered: the window says
        # offline all along.
        shown = set()

        def probed_three_more_times(_):
            shown.add(ui.bridge_indicator(app))
            return bridge.requests >= before + 4

        ui.wait(app, 60, poll=0.5).until(probed_three_more_times)
        assert shown == {"offline"} and ui.bridge_banner(app) == "offline", shown
        app.stop()
    finally:
        bridge.stop()
