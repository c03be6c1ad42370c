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
from copilot import (PANEL, ask, button, choose_posture, open_copilot, panel, panel_text,
                     use_clinic_demo, wait_for_handle)
from settings_page import choose_level, open_ai_tab, wait_outcome
from test_copilot import bridge_binary, connect_and_generate
from ui import wait

SIZES = [(1024, 700), (1280, 800)]
PLAN_STEP = "textarea[aria-label='Plan step {}']"
CLOSE = "[data-testid=window-control-close]"
ASKED = "A background run is still going"
UNTIL_CLOSE = ("Run on the Bridge until Corvane closes — keep working; the reply lands in this "
               "thread")
NINE_STEPS = [f"Step {n}: inspect part {n} of the schema and note what it holds" for n in
              range(1, 10)]

# Answers the next plan request in the page with the plan of `arguments[0]`, as the Bridge's
# stream does (a line per step, then the plan); every other request goes out as usual.
STUB_NEXT_PLAN = """
const steps = arguments[0];
const original = window.fetch;
window.fetch = (input, init) => {
  const body = typeof init?.body === "string" ? init.body : "";
  if (!String(input).endsWith("/api/ai/agent-stream") || !body.includes('"planOnly":true')) {
    return original(input, init);
  }
  window.fetch = original;
  const lines = steps.map((step, i) => JSON.stringify({ delta: `${i + 1}. ${step}\\n` }));
  lines.push(JSON.stringify({ done: true, plan: steps }));
  return Promise.resolve(new Response(lines.join("\\n") + "\\n",
    { status: 200, headers: { "Content-Type": "application/x-ndjson" } }));
};
"""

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


def inside(inner, outer) -> bool:
    return (inner[0] >= outer[0] - 0.5 and inner[1] >= outer[1] - 0.5
            and inner[2] <= outer[2] + 0.5 and inner[3] <= outer[3] + 0.5)


def start(launch, keyring, build_dir, profile, extra_env=None):
    """The program with the stand-in Bridge as its own child, a session and a schema in use."""
    ui.store_session(keyring)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(bridge_binary(build_dir)),
                           **(extra_env or {})})
    try:
        wait_for_handle(app)
        use_clinic_demo(app)
    except BaseException:
        app.stop()
        raise
    return app


def propose(app, prompt: str, steps: int) -> None:
    """A new thread in the run posture, asked for a plan, with its editor open."""
    open_copilot(app)
    button(app, "Start new thread").click()
    choose_posture(app, "run")
    ask(app, prompt)
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, PLAN_STEP.format(steps)))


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
    app = start(launch, keyring, build_dir, harness.Profile.create(tmp_path_factory.mktemp("plan")))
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
    app.session.execute_script(STUB_NEXT_PLAN, NINE_STEPS)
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


def button_with_text(app, text: str):
    return wait(app).until(lambda s: next(
        (b for b in ui.by_text(app, "button", text) if b.is_enabled()), None))


def dialog(app):
    found = [d for d in app.session.find_elements(By.CSS_SELECTOR, "[role=dialog]")
             if ASKED in d.text]
    return found[0] if found else None


def test_closing_during_a_background_run_on_its_own_bridge_asks_first(launch, keyring, build_dir,
                                                                      profile):
    # Steps slow enough that the run is still going when the window is closed.
    app = start(launch, keyring, build_dir, profile, {"ALDREM_STANDIN_AI_STEP_MS": "1500"})
    try:
        propose(app, "Inspect the connected schema and summarize the tables", 2)
        background = button_with_text(app, "Run in background")
        assert background.get_attribute("title") == UNTIL_CLOSE
        background.click()
        running = "Running in background — you can keep working"
        wait(app).until(lambda s: running in panel_text(app))

        app.session.find_element(By.CSS_SELECTOR, CLOSE).click()
        shown = wait(app).until(lambda s: dialog(app))
        assert "stops when this window closes" in shown.text
        harness.save_screenshot(app, build_dir, "close-during-background-run.png")
        ui.click_button(app, "Keep Corvane open")
        wait(app).until(lambda s: dialog(app) is None)
        assert app.is_running() and panel(app) is not None

        app.session.find_element(By.CSS_SELECTOR, CLOSE).click()
        wait(app).until(lambda s: dialog(app))
        # Clicked from page script a moment later, so the driver's call has returned when the
        # window goes away.
        close_anyway = button_with_text(app, "Close anyway")
        app.session.execute_script(
            "const b = arguments[0]; setTimeout(() => b.click(), 200); return null;", close_anyway)
        assert app.wait_exit(15)
    finally:
        app.stop()
