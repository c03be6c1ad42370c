"""The first-run sequence in the real program: the welcome on a first start (over the sign-in
screen), a skip that is remembered across a restart, the Bridge step while the Bridge cannot be
reached, and the guided tour that accepting with sample data starts on the home page."""

import time

import pytest

import harness
import ui

WELCOME = "Welcome to Corvane"
BRIDGE_STEP = "Connect Corvane to the Bridge"

# The open dialog whose accessible name is `name` (its labelling title), or null.
DIALOG = """
const name = arguments[0];
return [...document.querySelectorAll('[role=dialog]')].find((dialog) => {
  const ids = (dialog.getAttribute('aria-labelledby') ?? '').split(' ').filter(Boolean);
  const label = ids.map((id) => document.getElementById(id)?.textContent ?? '').join(' ');
  return (label || dialog.getAttribute('aria-label') || '').trim() === name;
}) ?? null;
"""


def dialog(app, name):
    return app.session.execute_script(DIALOG, name)


def inner_text(app, element) -> str:
    return app.session.execute_script("return arguments[0].innerText", element)


def wait_dialog(app, name, timeout=30):
    return ui.wait(app, timeout).until(lambda s: dialog(app, name))


def wait_settled(app) -> None:
    """The frame is shown and the store file has had time to be read."""
    ui.wait(app, 30).until(lambda s: "Corvane" in ui.page_text(app))
    time.sleep(2)


@pytest.fixture
def first_profile(tmp_path) -> harness.Profile:
    return harness.Profile.create(tmp_path, first_visit=True)


def test_first_start_shows_the_welcome_and_a_skip_is_remembered(launch, first_profile, build_dir):
    app = launch(first_profile)
    welcome = wait_dialog(app, WELCOME)
    harness.save_screenshot(app, build_dir, "first-run-welcome.png")
    # Signed out: the welcome covers the sign-in screen.
    ui.wait(app).until(lambda s: "Sign in with Aldrem" in s.execute_script(
        "return document.querySelector('#root').innerText"))
    parts = ("Your first run", "Pick a sample schema.", "Use sample data", "Keyboard shortcuts",
             "Open command palette", "Skip for now", "Generate a population")
    ui.wait(app).until(lambda s: all(part in inner_text(app, welcome) for part in parts))
    focused = app.session.execute_script("return document.activeElement.textContent")
    assert focused == "Generate a population"

    ui.click_button(app, "Skip for now")
    ui.wait(app).until(lambda s: dialog(app, WELCOME) is None)
    app.stop()
    assert first_profile.store_entries().get(harness.FIRST_VISIT_KEY) == "1"

    again = launch(first_profile)
    wait_settled(again)
    assert dialog(again, WELCOME) is None
    again.stop()


def test_generate_with_the_bridge_unreachable_shows_the_bridge_step(launch, first_profile,
                                                                    build_dir):
    # The launch environment points the Bridge executable at nothing.
    app = launch(first_profile)
    wait_dialog(app, WELCOME)
    ui.click_button(app, "Generate a population")
    step = wait_dialog(app, BRIDGE_STEP)
    text = ui.wait(app).until(lambda s: "Retry" in inner_text(app, step) and inner_text(app, step))
    assert "Corvane can’t reach the Bridge" in text
    assert "Open Bridge settings" in text and "Retry" in text
    assert "Start Bridge" not in text
    harness.save_screenshot(app, build_dir, "first-run-bridge-step.png")

    ui.click_button(app, "Continue without the Bridge")
    ui.wait(app).until(lambda s: dialog(app, BRIDGE_STEP) is None)
    app.stop()
    assert first_profile.store_entries().get(harness.FIRST_VISIT_KEY) == "1"


# Where the coach mark and the element it points at are.
COACH_MARK = """
const mark = [...document.querySelectorAll('[role=dialog]')].find(
  (d) => d.textContent.includes(arguments[0]) && d.textContent.includes('1/4'));
const anchor = document.querySelector('[data-coach-anchor=true]');
if (!mark || !anchor) return null;
const m = mark.getBoundingClientRect(), a = anchor.getBoundingClientRect();
return {mark: [m.left, m.top, m.bottom, m.width], anchor: [a.left, a.top, a.bottom],
        anchorText: anchor.innerText};
"""


def test_accepting_with_sample_data_starts_the_tour_at_the_schema_step(
        launch, first_profile, keyring, build_dir):
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    app = launch(first_profile, {"ALDREM_BRIDGE_BIN": str(binary)})
    wait_dialog(app, WELCOME, timeout=60)
    # The Bridge comes online while the welcome is shown, or while the Bridge step is.
    ui.click_button(app, "Generate a population")
    def settled_mark(session):
        # Measured once its entry animation (a small scale) is over.
        placed = session.execute_script(COACH_MARK, "Start from a schema")
        return placed if placed and abs(placed["mark"][3] - 280) < 1 else None

    placed = ui.wait(app, 60).until(settled_mark)
    mark_left, mark_top, mark_bottom, _ = placed["mark"]
    anchor_left, anchor_top, anchor_bottom = placed["anchor"]
    # The anchor is the wizard's schema step: the sample schema it offers.
    assert "Outpatient clinic" in placed["anchorText"]
    assert mark_left == pytest.approx(anchor_left, abs=1)
    assert (mark_top == pytest.approx(anchor_bottom + 8, abs=1)
            or mark_bottom == pytest.approx(anchor_top - 8, abs=1))
    assert app.session.execute_script("return location.pathname") == "/"
    harness.save_screenshot(app, build_dir, "first-run-coach-mark.png")
    app.stop()
