"""The program on the Bridge it started itself: closing the window from the title bar while a
background run goes on asks first (that Bridge ends with the window), the background button
promises no detachment there, the plan's buttons stay inside the copilot panel at the smallest
and the default window size, for a long plan and for the seed plan with its disclosure card,
and the open panel follows an approval ceiling changed on the settings page."""

from __future__ import annotations

import pytest
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By

import harness
import ui
from copilot import (PANEL, PLAN_STEP, close_dialog, control, open_copilot, panel, panel_text,
                     propose, start_on_own_bridge)
from settings_page import choose_level, open_ai_tab, wait_outcome
from ui import button_with_text, inside, wait
from wizard import connect_and_generate

SIZES = [(1024, 700), (1280, 800)]
CLOSE = "[data-testid=window-control-close]"
UNTIL_CLOSE = ("Run on the Bridge until Corvane closes — keep working; the reply lands in this "
               "thread")
NINE_STEPS = [f"Step {n}: inspect part {n} of the schema and note what it holds" for n in
              range(1, 10)]


RECTS = """
const box = (e) => { const r = e.getBoundingClientRect();
  return [r.left, r.top, r.right, r.bottom]; };
const panel = document.querySelector("section[aria-label=Vantry]");
const plan = panel.querySelector("section[aria-label=Plan]");
const buttons = {};
for (const b of plan.querySelectorAll("button")) {
  const label = b.innerText.trim();
  if (["Run plan", "Run in background", "Cancel"].includes(label)) buttons[label] = box(b);
}
return { panel: box(panel), view: [0, 0, innerWidth, innerHeight], buttons };
"""


def cancel_plan(app) -> None:
    ui.click_button(app, "Cancel")
    wait(app).until(lambda s: not s.find_elements(By.CSS_SELECTOR, "section[aria-label=Plan]"))


def buttons_in_panel(shown) -> bool:
    return sorted(shown["buttons"]) == ["Cancel", "Run in background", "Run plan"] and all(
        inside(rect, shown["panel"]) and inside(rect, shown["view"])
        for rect in shown["buttons"].values())


def assert_buttons_in_panel(app, steps: int) -> None:
    # The layout settles after a resize and after the disclosure card arrives: wait for two
    # equal readings, then check the last.
    readings = [app.session.execute_script(RECTS)]

    def settled(_):
        readings.append(app.session.execute_script(RECTS))
        return readings[-1] == readings[-2] and buttons_in_panel(readings[-1])

    try:
        wait(app, 10).until(settled)
    except TimeoutException:
        pass  # the checks below say what is wrong
    shown = readings[-1]
    assert sorted(shown["buttons"]) == ["Cancel", "Run in background", "Run plan"], shown
    for label, rect in shown["buttons"].items():
        assert inside(rect, shown["panel"]), (label, shown)
        assert inside(rect, shown["view"]), (label, shown)
    # The plan scrolls to its last step, which then shows inside the panel too.
    last = app.session.find_element(By.CSS_SELECTOR, PLAN_STEP.format(steps))
    app.session.execute_script("arguments[0].scrollIntoView({block: 'nearest'})", last)
    rect = app.session.execute_script(
        "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]",
        last)
    assert inside(rect, shown["panel"]), (rect, shown)
    # Scrolling the plan moved nothing of the panel's own.
    assert app.session.execute_script(RECTS) == shown


@pytest.fixture(scope="module")
def planner(launch, keyring, build_dir, tmp_path_factory):
    profile = harness.Profile.create(tmp_path_factory.mktemp("plan"))
    app = start_on_own_bridge(launch, keyring, build_dir, profile)
    yield app
    app.stop()


@pytest.fixture(scope="module")
def connected(planner):
    """A target database connected and a population generated, so a seed plan is disclosed."""
    connect_and_generate(planner, 40)
    return planner


@pytest.mark.parametrize("width,height", SIZES)
def test_a_nine_step_plan_keeps_its_buttons_in_the_panel(planner, build_dir, width, height):
    app = planner
    app.session.set_window_rect(width=width, height=height)
    # The stand-in answers the next plan request with these steps, a line each, then the plan.
    assert control(app, "/control/ai/next-stream", {"plan": NINE_STEPS})["status"] == 200
    propose(app, "Inspect every part of the connected schema", 9)
    assert_buttons_in_panel(app, 9)
    harness.save_screenshot(app, build_dir, f"copilot-plan-9-steps-{width}x{height}.png")
    cancel_plan(app)


@pytest.mark.parametrize("width,height", SIZES)
def test_the_seed_plan_and_its_disclosure_keep_the_buttons_in_the_panel(connected, build_dir,
                                                                        width, height):
    app = connected
    app.session.set_window_rect(width=width, height=height)
    propose(app, "Seed the configured target with the generated population", 3)
    wait(app, 30).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "section[aria-label=Plan] [aria-label='Database seed']"))
    assert_buttons_in_panel(app, 3)
    harness.save_screenshot(app, build_dir, f"copilot-seed-plan-{width}x{height}.png")
    cancel_plan(app)


def approval_label(app) -> str | None:
    link = app.session.find_elements(By.CSS_SELECTOR, f"{PANEL} a[aria-label^='Approval policy:']")
    return link[0].text.strip() if link else None


def test_the_open_panel_follows_the_approval_ceiling_set_on_the_settings_page(planner):
    app = planner
    open_copilot(app)
    wait(app, 30).until(lambda s: approval_label(app) == "Read-only tools")
    open_ai_tab(app)
    try:
        for level in ("Advisory", "Read-only tools"):
            choose_level(app, level)
            wait_outcome(app, "vantry-autonomy", "Maximum autonomy updated.")
            wait(app).until(lambda s: approval_label(app) == level)
    finally:
        ui.go_to(app, "/")


def test_closing_during_a_background_run_on_its_own_bridge_asks_first(launch, keyring, build_dir,
                                                                      profile):
    # Steps slow enough that the run is still going when the window is closed.
    app = start_on_own_bridge(launch, keyring, build_dir, profile,
                              {"ALDREM_STANDIN_AI_STEP_MS": "1500"})
    try:
        propose(app, "Inspect the connected schema and summarize the tables", 2)
        background = button_with_text(app, "Run in background")
        assert background.get_attribute("title") == UNTIL_CLOSE
        background.click()
        running = "Running in background — you can keep working"
        wait(app).until(lambda s: running in panel_text(app))

        app.session.find_element(By.CSS_SELECTOR, CLOSE).click()
        shown = wait(app).until(lambda s: close_dialog(app))
        assert "stops when this window closes" in shown.text
        harness.save_screenshot(app, build_dir, "close-during-background-run.png")
        ui.click_button(app, "Keep Corvane open")
        wait(app).until(lambda s: close_dialog(app) is None)
        assert app.is_running() and panel(app) is not None

        app.session.find_element(By.CSS_SELECTOR, CLOSE).click()
        wait(app).until(lambda s: close_dialog(app))
        # Clicked from page script a moment later, so the driver's call has returned when the
        # window goes away.
        close_anyway = button_with_text(app, "Close anyway")
        app.session.execute_script(
            "const b = arguments[0]; setTimeout(() => b.click(), 200); return null;", close_anyway)
        assert app.wait_exit(15)
    finally:
        app.stop()
