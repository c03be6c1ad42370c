"""The window and the Bridge agree across a Bridge restart: a killed Bridge that the banner's
Retry starts again still holds the schema and the learned profile, so Generate works on; one that
comes back empty takes the schema out of the window (the wizard's Schema step and the status-bar
chip); and the approval ceiling set on the settings page is still in force after a restart of the
program."""

import os
import shutil
import signal

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from settings_page import choose_level, open_ai_tab, radio_checked, wait_outcome
from ui import bridge_banner, bridge_indicator, click_button, page_text, wait

EXPORT = "Export Generated Population"
# What Generate shows when the Bridge lost what the window shows.
LOST = ("Load or connect a schema before generating", "profile must name a learned profile")

STEP_STATE = """
const step = [...document.querySelectorAll("button[data-state]")].find((b) =>
  [...b.querySelectorAll("span")].some((s) => s.innerText.trim() === arguments[0]));
return step ? step.dataset.state : null;
"""


@pytest.fixture
def bridge_binary(build_dir):
    return harness.bridge_binary(build_dir)


@pytest.fixture
def program_run(launch, profile, keyring, bridge_binary):
    """The signed-in program with the stand-in Bridge as its child, in a profile of its own."""
    ui.store_session(keyring)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(bridge_binary)})
    yield app
    app.stop()


def chip(app) -> str:
    """The status-bar schema chip's text: its kind, then the schema's name or "No schema"."""
    return app.session.execute_script(
        "const c = document.querySelector('[data-testid=schema-status-chip]');"
        " return c ? c.textContent : ''")


def step_state(app, label: str):
    """The wizard's step indicator for `label`: "done" (ticked), "current" or "upcoming"."""
    return app.session.execute_script(STEP_STATE, label)


def kill_bridge(app, binary, before_retry=lambda: None) -> None:
    """Kills the Bridge child, waits for the window to show it offline, then presses the banner's
    Retry and waits for the Bridge to be online again."""
    wait(app).until(lambda s: bridge_indicator(app) == "online")
    children = harness.bridge_children(app.pid, binary)
    assert children
    for pid in children:
        os.kill(pid, signal.SIGKILL)
    assert harness.wait_gone(children, 10) == []
    wait(app, 30).until(lambda s: bridge_banner(app) == "offline")
    before_retry()
    app.session.find_element(
        By.XPATH, "//*[@data-testid='bridge-error-banner']//button[normalize-space()='Retry']"
    ).click()
    wait(app, 40).until(lambda s: bridge_indicator(app) == "online" and bridge_banner(app) is None)


def to_learn_step(app) -> None:
    """Opens the wizard on the library's "Outpatient clinic" and goes on to the Learn step."""
    click_button(app, "New population", timeout=30)
    wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=library-card-clinic-demo]"))[0].click()
    wait(app, 30).until(lambda s: "Schema Preview — 2 tables detected" in page_text(app))
    wait(app).until(lambda s: "Outpatient clinic" in chip(app))
    click_button(app, "Continue →")
    wait(app).until(lambda s: step_state(app, "Schema") == "done")


def test_a_restarted_bridge_still_holds_the_schema_and_profile_and_generates(program_run,
                                                                             bridge_binary):
    app = program_run
    to_learn_step(app)
    click_button(app, "Analyze Patterns")
    wait(app, 30).until(lambda s: "Analysis complete — 1 profile(s) detected" in page_text(app))
    click_button(app, "Continue →")
    wait(app).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=population-size]"))

    kill_bridge(app, bridge_binary)
    click_button(app, "Generate")
    wait(app, 120).until(lambda s: EXPORT in (text := page_text(app)) or
                         any(lost in text for lost in LOST))
    text = page_text(app)
    assert not [lost for lost in LOST if lost in text]
    assert EXPORT in text
    assert "Outpatient clinic" in chip(app)
    assert step_state(app, "Schema") == "done"


def test_a_bridge_that_comes_back_empty_takes_the_schema_out_of_the_window(program_run, profile,
                                                                           bridge_binary):
    app = program_run
    to_learn_step(app)

    # The Bridge comes back on a fresh data folder.
    kill_bridge(app, bridge_binary, lambda: shutil.rmtree(
        profile.home / ".aldrem" / "bridge" / "standin", ignore_errors=True))
    wait(app, 30).until(lambda s: step_state(app, "Schema") == "current")
    wait(app).until(lambda s: "No schema connected yet" in page_text(app))
    wait(app).until(lambda s: "No schema" in chip(app))
    assert "Outpatient clinic" not in chip(app)
    assert "Schema Preview" not in page_text(app)

    # The library is there again to load the schema from.
    wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=library-card-clinic-demo]"))[0].click()
    wait(app, 30).until(lambda s: "Schema Preview — 2 tables detected" in page_text(app))
    wait(app).until(lambda s: "Outpatient clinic" in chip(app))


def test_the_approval_ceiling_survives_a_restart_of_the_program(launch, profile, keyring,
                                                                bridge_binary):
    ui.store_session(keyring)
    env = {"ALDREM_BRIDGE_BIN": str(bridge_binary)}
    first = launch(profile, env)
    try:
        open_ai_tab(first)
        assert radio_checked(first, "Read-only tools")
        choose_level(first, "Advisory")
        wait_outcome(first, "vantry-autonomy", "Maximum autonomy updated.")
        first.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        assert first.wait_exit(15)
    finally:
        first.stop()

    second = launch(profile, env)
    try:
        open_ai_tab(second)
        wait(second, 30).until(lambda s: radio_checked(second, "Advisory"))
        assert not radio_checked(second, "Read-only tools")
    finally:
        second.stop()
