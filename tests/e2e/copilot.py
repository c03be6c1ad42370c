"""Helpers of the whole-program tests and benchmarks that drive the assistant and the copilot in
the frame's right pane: page script run against the assistant's handle, a stand-in Bridge run as
a service (so that it outlives a restart of the program) or as the program's own child, opening
the copilot, the composer, the posture picker and a proposed plan."""

from __future__ import annotations

import contextlib
import json
import os
import subprocess
import time
from pathlib import Path
from types import SimpleNamespace

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import wait

TOGGLE = "[data-testid=titlebar-toggle-right-panel]"
PANEL = "section[aria-label=Vantry]"
COMPOSER = "textarea[aria-label='Message Vantry']"
PICKER = "button[aria-label^='Vantry posture:']"
POSTURE_LABELS = {"ask": "Ask", "explain": "Explain", "guide": "Guide", "run": "Run"}
PLAN_STEP = "textarea[aria-label='Plan step {}']"
# The page's local storage key of the background run it follows.
RECORD_KEY = "aldrem-corvane-ai-background-run"
# The dialog a close of the window shows while a background run goes on.
CLOSE_ASKED = "A background run is still going"

# Runs `body` (the body of an async function, with `h` = the handle and `args` = the arguments)
# and answers its value, or {"thrown": text} when it throws.
RUN = """
const done = arguments[arguments.length - 1];
const args = arguments[0];
const h = window.__corvaneAssistant;
(async () => { %s })().then(
  (value) => done(value === undefined ? null : value),
  (error) => done({ thrown: String(error) }));
"""


def run(app, body: str, *args, timeout: float = 30):
    app.session.set_script_timeout(timeout)
    answer = app.session.execute_async_script(RUN % body, list(args))
    assert not (isinstance(answer, dict) and "thrown" in answer), answer
    return answer


def wait_for_handle(app):
    wait(app, 30).until(lambda s: s.execute_script("return !!window.__corvaneAssistant"))


def control(app, path: str, body: dict | None = None):
    return run(app, """
        const response = await fetch((await h.bridgeBase()) + args[0], {
          method: "POST", headers: { "Content-Type": "application/json" },
          body: JSON.stringify(args[1] ?? {}) });
        return { status: response.status, body: await response.json() };
    """, path, body)


class ServiceBridge:
    """The stand-in Bridge started by the test and announced in the profile's discovery record,
    as a Bridge running as a service is: the program uses it without owning it."""

    def __init__(self, binary: Path, profile: harness.Profile, extra_env: dict[str, str]):
        port = harness.free_port()
        env = {**os.environ, **profile.env(), "ALDREM_BRIDGE_PORT": str(port), **extra_env}
        self.process = subprocess.Popen([str(binary)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = harness._read_line_from_fd(self.process.stdout.fileno(), 10)
        if "listening on http://127.0.0.1:" not in line:
            self.stop()
            raise RuntimeError(f"the stand-in Bridge did not report its address: {line!r}")
        self.base = f"http://127.0.0.1:{port}"
        folder = profile.home / ".aldrem" / "bridge"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "active.json").write_text(json.dumps({"apiBase": self.base, "schemaVersion": 1}))

    def stop(self) -> None:
        harness.stop_popen(self.process)
        self.process.stdout.close()


@contextlib.contextmanager
def program_on_a_service_bridge(launch, keyring, build_dir, folder, bridge_env: dict[str, str]):
    """The program on a stand-in Bridge running as a service, which the test may stop."""
    profile = harness.Profile.create(folder)
    bridge = ServiceBridge(harness.bridge_binary(build_dir), profile, bridge_env)
    ui.store_session(keyring)
    app = None
    try:
        app = launch(profile)
        wait_for_handle(app)
        yield SimpleNamespace(app=app, bridge=bridge, profile=profile)
    finally:
        if app is not None:
            app.stop()
        bridge.stop()


def start_on_own_bridge(launch, keyring, build_dir, profile, extra_env=None):
    """The program with the stand-in Bridge as its own child, a session and a schema in use."""
    ui.store_session(keyring)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir)),
                           **(extra_env or {})})
    try:
        wait_for_handle(app)
        use_clinic_demo(app)
    except BaseException:
        app.stop()
        raise
    return app


def use_clinic_demo(app) -> None:
    """A schema in use for the assistant to talk about."""
    status = run(app, """
        const r = await fetch((await h.bridgeBase()) + "/api/corvane/library/clinic-demo/use",
          { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" });
        return r.status;
    """)
    assert status == 200


def panel(app):
    found = app.session.find_elements(By.CSS_SELECTOR, PANEL)
    return found[0] if found else None


def panel_text(app) -> str:
    return app.session.execute_script(
        "const p = document.querySelector(arguments[0]); return p ? p.innerText : ''", PANEL)


def noticed_text(app) -> str:
    return app.session.execute_script(
        "const n = document.querySelector('section[aria-label=Noticed]');"
        "return n ? n.innerText : ''")


def toggle(app):
    return wait(app, 30).until(lambda s: next(iter(s.find_elements(By.CSS_SELECTOR, TOGGLE)), None))


def open_copilot(app) -> None:
    """Opens the copilot with the title bar's toggle, unless it is open already."""
    if toggle(app).get_attribute("aria-pressed") != "true":
        toggle(app).click()
    wait(app, 30).until(lambda s: panel(app))


def close_copilot(app) -> None:
    if toggle(app).get_attribute("aria-pressed") == "true":
        toggle(app).click()
    wait(app).until(lambda s: panel(app) is None)


def composer(app):
    return wait(app, 30).until(lambda s: next(
        (e for e in s.find_elements(By.CSS_SELECTOR, COMPOSER) if e.is_enabled()), None))


def ask(app, text: str) -> None:
    """Types `text` into the composer and sends it with Enter."""
    field = composer(app)
    field.click()
    field.send_keys(text)
    field.send_keys(Keys.ENTER)


def idle(app) -> bool:
    """No answer is streaming: the composer takes input again."""
    return any(e.is_enabled() for e in app.session.find_elements(By.CSS_SELECTOR, COMPOSER))


def posture_option(app, label: str):
    return next((o for o in app.session.find_elements(By.CSS_SELECTOR,
                                                      "[role=listbox] [role=option]")
                 if o.find_element(By.CSS_SELECTOR, "span > span").text.strip() == label), None)


def choose_posture(app, name: str) -> None:
    label = POSTURE_LABELS[name]

    pressed = [0.0]

    def opened(_):
        # A press that landed while the panel was still laid out anew (after a resize) opens
        # nothing: when no list has shown for a while, press the picker again, as a user would.
        listed = app.session.find_elements(By.CSS_SELECTOR, "[role=listbox]")
        if not listed and time.monotonic() - pressed[0] > 4:
            app.session.find_element(By.CSS_SELECTOR, PICKER).click()
            pressed[0] = time.monotonic()
        return posture_option(app, label)

    option = wait(app).until(opened)
    option.click()
    wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, PICKER).get_attribute(
        "aria-label") == f"Vantry posture: {label}")


def set_catalog(app, **fields) -> None:
    """What the stand-in answers for the AI set-up: capable, agentMode, playbooks, models."""
    assert control(app, "/control/ai/catalog", fields)["status"] == 200


def button(app, label: str):
    """The enabled button whose accessible label is `label`."""
    return wait(app).until(lambda s: next(
        (b for b in s.find_elements(By.CSS_SELECTOR, f"button[aria-label='{label}']")
         if b.is_enabled()), None))


def propose(app, prompt: str, steps: int) -> None:
    """A new thread in the run posture, asked for a plan, with its editor open."""
    open_copilot(app)
    button(app, "Start new thread").click()
    choose_posture(app, "run")
    ask(app, prompt)
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, PLAN_STEP.format(steps)))


def close_dialog(app):
    """The dialog that asks before the window closes on a background run, or None."""
    found = [d for d in app.session.find_elements(By.CSS_SELECTOR, "[role=dialog]")
             if CLOSE_ASKED in d.text]
    return found[0] if found else None


def last_entry(app) -> str:
    """The text of the conversation's last entry."""
    return app.session.execute_script("""
        const last = document.querySelector("ul[aria-label=Conversation] > li:last-child");
        return last ? last.innerText : "";
    """)
