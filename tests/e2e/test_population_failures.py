"""The wizard against a Bridge that stops answering: a stand-in of its own (this file, run as the
program's Bridge) answers the health check, a one-table schema, a library answer that is the JSON
text `null` and the start of a generation, then takes every progress request and never answers.
The wizard must give up after its three failed polls, asking one poll at a time."""

from __future__ import annotations

import json
import os
import socket
import sys
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By

import ui
from ui import click_button, page_text, wait

JOB = "silent-1"
SCHEMA = {"tables": [{"name": "patients", "classification": "Patient", "confidence": 1,
                      "columns": []}], "relationships": []}
LOST_CONNECTION = "Lost connection to the Bridge during generation."


# --- the stand-in, run by the program as its Bridge -------------------------------------------

class SilentBridge(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    state_file: Path
    lock = threading.Lock()
    counts = {"asked": 0, "open": 0, "most": 0}

    def log_message(self, *args) -> None:
        pass

    def cors(self) -> None:
        self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
        self.send_header("Access-Control-Allow-Methods", "GET, POST, DELETE, OPTIONS")
        self.send_header("Access-Control-Allow-Headers", "content-type")

    def answer(self, status: int, body: str) -> None:
        data = body.encode()
        self.send_response(status)
        self.cors()
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def count(self, **changes: int) -> None:
        with self.lock:
            for key, change in changes.items():
                self.counts[key] += change
            self.counts["most"] = max(self.counts["most"], self.counts["open"])
            self.state_file.write_text(json.dumps(self.counts))

    def never_answer(self) -> None:
        """Holds the request until the caller gives up and closes its connection."""
        self.count(asked=1, open=1)
        try:
            while self.connection.recv(1024):
                pass
        except OSError:
            pass
        self.count(open=-1)
        self.close_connection = True

    def do_OPTIONS(self) -> None:
        self.send_response(204)
        self.cors()
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self) -> None:
        path = self.path.split("?")[0]
        if path == "/api/health":
            self.answer(200, json.dumps({"success": True, "data": {"status": "ok"}}))
        elif path == "/api/corvane/schema":
            self.answer(200, json.dumps({"success": True, "data": SCHEMA}))
        elif path == "/api/corvane/library":
            self.answer(200, "null")
        elif path == f"/api/corvane/generate/{JOB}":
            self.never_answer()
        else:
            self.answer(404, json.dumps(
                {"success": False, "error": {"code": "NOT_FOUND", "message": path}}))

    def do_POST(self) -> None:
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/api/corvane/generate":
            self.answer(200, json.dumps({"success": True, "data": {"jobId": JOB}}))
        else:
            self.answer(404, json.dumps(
                {"success": False, "error": {"code": "NOT_FOUND", "message": self.path}}))


class DualStackServer(ThreadingHTTPServer):
    daemon_threads = True


def serve(state_file: str) -> None:
    SilentBridge.state_file = Path(state_file)
    port = int(os.environ["ALDREM_BRIDGE_PORT"])
    servers = [DualStackServer(("127.0.0.1", port), SilentBridge)]
    try:
        DualStackServer.address_family = socket.AF_INET6
        servers.append(DualStackServer(("::1", port), SilentBridge))
    except OSError:
        pass  # no IPv6 loopback here
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    servers[0].serve_forever()


# --- the tests --------------------------------------------------------------------------------

@pytest.fixture(scope="module")
def silent(launch, module_profile, keyring, tmp_path_factory):
    folder = tmp_path_factory.mktemp("silent-bridge")
    state = folder / "state.json"
    bridge = folder / "Aldrem.Bridge"
    bridge.write_text(f"#!/bin/sh\nexec '{sys.executable}' '{Path(__file__).resolve()}' "
                      f"serve '{state}'\n")
    bridge.chmod(0o755)
    ui.store_session(keyring)
    app = launch(module_profile, {"ALDREM_BRIDGE_BIN": str(bridge)})
    app.state = state
    yield app
    app.stop()


def counts(app) -> dict:
    return json.loads(app.state.read_text()) if app.state.exists() else {}


def test_the_wizard_gives_up_on_a_bridge_that_never_answers(silent):
    click_button(silent, "New population", timeout=30)
    # The library answered `null`: the list stops loading and says it has nothing.
    wait(silent).until(lambda s: "No bundled schemas available" in page_text(silent))
    assert "Loading schemas…" not in page_text(silent)
    wait(silent).until(lambda s: "Schema Preview — 1 table detected" in page_text(silent))
    click_button(silent, "Continue →")
    click_button(silent, "Continue →")
    wait(silent).until(lambda s: s.find_elements(By.CSS_SELECTOR,
                                                 "[data-testid=population-size]"))
    click_button(silent, "Generate")
    wait(silent).until(lambda s: "Generating 100 patients..." in page_text(silent))

    # Three polls of 15 s each, one at a time, then the wait ends and Back works again.
    wait(silent, 90).until(lambda s: LOST_CONNECTION in page_text(silent))
    back = ui.by_text(silent, "button", "← Back")
    assert back and back[0].is_enabled()
    seen = counts(silent)
    assert seen["asked"] == 3, seen
    assert seen["most"] == 1, seen


if __name__ == "__main__" and sys.argv[1:2] == ["serve"]:
    serve(sys.argv[2])
