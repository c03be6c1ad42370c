"""The help and feedback dialog in the real program: it opens from the settings menu, the packaged
program (no page environment) refuses to send without any request, and a page environment that
names a loopback feedback function gets the submission and shows the success view."""

from __future__ import annotations

import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import by_text, click_button, open_help, wait

NOT_CONFIGURED = "Feedback isn't configured for this build. Please email us instead."
ISSUE_URL = "https://issues.example.test/corvane/1"

# Records every fetch the page makes from now on.
RECORD_FETCHES = """
window.__fetched = [];
const original = window.fetch;
window.fetch = (input, init) => {
  window.__fetched.push(typeof input === "string" ? input : (input.url ?? String(input)));
  return original(input, init);
};
"""


class FeedbackStandin:
    """A loopback feedback function that answers an issue address and keeps what it received."""

    def __init__(self):
        self.requests: list[dict] = []
        standin = self

        class Handler(BaseHTTPRequestHandler):
            def _answer(self, status: int, body: bytes = b"") -> None:
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Access-Control-Allow-Methods", "POST")
                self.send_header("Access-Control-Allow-Headers",
                                 "content-type, apikey, authorization")
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_OPTIONS(self):  # noqa: N802 - the server's naming
                standin.requests.append({"method": "OPTIONS", "path": self.path})
                self._answer(204)

            def do_POST(self):  # noqa: N802
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                standin.requests.append({"method": "POST", "path": self.path,
                                         "headers": dict(self.headers), "body": body.decode()})
                self._answer(200, json.dumps({"issueUrl": ISSUE_URL}).encode())

            def log_message(self, *_args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def stop(self) -> None:
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


@pytest.fixture(scope="module")
def feedback_standin():
    standin = FeedbackStandin()
    yield standin
    standin.stop()


@pytest.fixture(scope="module")
def app(signed_in):
    """The signed-in program (the harness's profile is past its first visit)."""
    wait(signed_in, 30).until(
        lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=app-shell]"))
    return signed_in


def close_help(app):
    click_button(app, "Cancel")
    wait(app).until(lambda s: not s.find_elements(
        By.CSS_SELECTOR, "[data-testid=help-feedback-dialog]"))


def message_field(dialog):
    return dialog.find_element(By.CSS_SELECTOR, "textarea")


def test_packaged_program_refuses_to_send_without_a_request(app, feedback_standin, build_dir):
    ui.go_to(app, "/seed")
    dialog = open_help(app)
    assert "Help & feedback" in dialog.text
    box = dialog.find_element(By.CSS_SELECTOR, "[data-testid=help-diagnostics]")
    # The host tells the version and the system.
    attached = wait(app).until(lambda s: (text := box.get_attribute("textContent"))
                               and "Version0" in text and text)
    assert "AppCorvane" in attached and "OSlinux" in attached and "Route/seed" in attached

    send = dialog.find_element(By.CSS_SELECTOR, "[data-testid=help-feedback-send]")
    message_field(dialog).send_keys("   123456789   ")
    assert not send.is_enabled()
    # Ten characters, typed over the selected text.
    message_field(dialog).send_keys(Keys.CONTROL, "a")
    message_field(dialog).send_keys("1234567890")
    assert send.is_enabled()
    harness.save_screenshot(app, build_dir, "help-dialog.png")

    app.session.execute_script(RECORD_FETCHES)
    send.click()
    alert = wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, "[role=alert]"))
    assert alert.text == NOT_CONFIGURED
    assert send.get_attribute("textContent") == "Try again"
    assert message_field(dialog).get_attribute("value") == "1234567890"
    fetched = app.session.execute_script("return window.__fetched")
    assert not [url for url in fetched if "issue-forward" in url], fetched
    assert feedback_standin.requests == []
    harness.save_screenshot(app, build_dir, "help-not-configured.png")
    close_help(app)


def test_a_configured_page_sends_to_the_feedback_function(app, feedback_standin):
    app.session.execute_script(
        "window.process = {env: {NEXT_PUBLIC_SUPABASE_URL: arguments[0],"
        " NEXT_PUBLIC_SUPABASE_PUBLISHABLE_KEY: 'pk-e2e'}}", feedback_standin.url)
    try:
        dialog = open_help(app)
        # Closing reset the form.
        assert message_field(dialog).get_attribute("value") == ""
        message_field(dialog).send_keys("The seed page froze after export.")
        click_button(app, "Send feedback")
        wait(app).until(lambda s: by_text(app, "h2", "Thanks — we got it"))
        assert by_text(app, "a", "View your issue")[0].get_attribute("href") == ISSUE_URL
        click_button(app, "Done")
    finally:
        app.session.execute_script("delete window.process")

    posts = [r for r in feedback_standin.requests if r["method"] == "POST"]
    assert len(posts) == 1
    assert posts[0]["path"] == "/functions/v1/issue-forward"
    headers = {k.lower(): v for k, v in posts[0]["headers"].items()}
    assert headers["apikey"] == "pk-e2e" and headers["authorization"] == "Bearer pk-e2e"
    body = json.loads(posts[0]["body"])
    assert list(body) == ["category", "message", "app", "appVersion", "os", "route", "installId",
                          "diagnostics"]
    assert body["message"] == "The seed page froze after export."
    assert body["app"] == "Corvane" and body["os"] == "linux" and body["route"] == "/seed"
    assert body["installId"]
