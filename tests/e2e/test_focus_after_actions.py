"""Focus after keyboard actions in the real window at 1024×700: a confirmed question gives the
focus back to the button that asked, a re-enabled suggestion rule hands it to the nearest control
left, and a focus given back after "Stop all runs" shows its ring even when the button was first
pressed with the mouse."""

from __future__ import annotations

import json
import os
import signal

import pytest
from selenium.webdriver.common.keys import Keys

import harness
import ui
from copilot import ServiceBridge, wait_for_handle
from settings_page import PAGE, choose_tab, element, open_ai_tab, open_settings, wait_outcome
from ui import wait

DIALOG = "[role=dialog], [role=alertdialog]"
RULES = {"WATCH-F02": "Generation job failed or finished with errors",
         "WATCH-F03": "Seed dry-run found FK violations"}

# The focused element: its first line of text (or its label's), whether it shows the ring.
FOCUSED = """
const e = document.activeElement;
if (!e || e === document.body) return {body: true};
const text = (e.labels?.[0] ?? e).innerText ?? "";
return {body: false, text: text.trim().split("\\n")[0].trim(), tag: e.tagName,
        ring: e.matches(":focus-visible"), label: e.getAttribute("aria-label")};
"""


def focused(app) -> dict:
    return app.session.execute_script(FOCUSED)


def press_enter(app, button) -> None:
    """Enter on `button`, focused by script (as a Tab would leave it)."""
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'}); "
                               "arguments[0].focus()", button)
    app.session.switch_to.active_element.send_keys(Keys.ENTER)


@pytest.fixture(scope="module")
def on_settings(launch, keyring, build_dir, tmp_path_factory):
    profile = harness.Profile.create(tmp_path_factory.mktemp("focus-after-actions"))
    muted = {"state": "suppressed", "recentDismissals": [], "reason": "user"}
    profile.seed_page_store({harness.FIRST_VISIT_KEY: "1",
                             **{f"corvane:ambient:rule:{rule}": json.dumps(muted)
                                for rule in RULES}})
    bridge = ServiceBridge(harness.bridge_binary(build_dir), profile, {})
    ui.store_session(keyring)
    app = None
    try:
        app = launch(profile)
        wait_for_handle(app)
        app.session.set_window_rect(width=1024, height=700)
        wait(app).until(lambda s: s.execute_script(
            "return innerWidth <= 1024 && innerHeight <= 700"))
        yield app, bridge
    finally:
        if app is not None:
            app.stop()
        bridge.stop()


@pytest.mark.parametrize("opener, confirm, done", [
    ("Clear Corvane history", "Clear local history",
     "Corvane conversation history cleared on this device."),
    ("Export Corvane history", "Export with PHI", "Corvane conversation history exported."),
])
def test_a_confirmed_question_gives_the_focus_back_to_its_button(on_settings, opener, confirm,
                                                                 done):
    app, _ = on_settings
    open_ai_tab(app)
    press_enter(app, element(app, opener, "button", "#vantry-operations"))
    answer = element(app, confirm, "button", DIALOG)
    press_enter(app, answer)
    wait_outcome(app, "vantry-operations", done)
    wait(app).until(lambda s: not s.find_elements("css selector", DIALOG))
    wait(app).until(lambda s: focused(app).get("text") == opener)
    assert focused(app)["ring"]


def test_a_cancelled_question_gives_the_focus_back_to_its_button(on_settings):
    app, _ = on_settings
    open_ai_tab(app)
    press_enter(app, element(app, "Clear Corvane history", "button", "#vantry-operations"))
    element(app, "Cancel", "button", DIALOG)
    app.session.switch_to.active_element.send_keys(Keys.ESCAPE)
    wait(app).until(lambda s: not s.find_elements("css selector", DIALOG))
    wait(app).until(lambda s: focused(app).get("text") == "Clear Corvane history")


def test_re_enabling_a_rule_moves_the_focus_to_the_nearest_control(on_settings):
    app, _ = on_settings
    open_settings(app)
    choose_tab(app, "suggestions")
    first, second = (f"Re-enable {label}" for label in RULES.values())
    press_enter(app, element(app, first, "button", PAGE))
    # The other rule's button takes the place of the one that went.
    wait(app).until(lambda s: focused(app).get("label") == second)
    assert focused(app)["ring"]
    app.session.switch_to.active_element.send_keys(Keys.ENTER)
    # With the list empty, the nearest control before it: the noise level's checked radio.
    wait(app).until(lambda s: "No suggestions muted." in ui.page_text(app))
    wait(app).until(lambda s: focused(app).get("text") == "Quiet (default)")


def test_stop_all_runs_by_enter_gives_the_focus_back_with_its_ring(on_settings):
    app, bridge = on_settings
    open_ai_tab(app)
    stop = element(app, "Stop all runs", "button", "#vantry-operations")
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", stop)
    # Pressed with the mouse first: the engine then gives a focus set by script no ring.
    stop.click()
    wait_outcome(app, "vantry-operations", "background runs stopped.")
    wait(app).until(lambda s: focused(app).get("text") == "Stop all runs")
    # Held by a stopped Bridge, the next stop stays busy and the focus falls off the button.
    os.kill(bridge.process.pid, signal.SIGSTOP)
    try:
        app.session.switch_to.active_element.send_keys(Keys.ENTER)
        wait(app).until(lambda s: not stop.is_enabled())
        wait(app).until(lambda s: focused(app)["body"])
    finally:
        os.kill(bridge.process.pid, signal.SIGCONT)
    wait(app).until(lambda s: focused(app).get("text") == "Stop all runs")
    assert focused(app)["ring"]
