"""The tour's bubbles in the real window at 1024×700: each one lies inside the window with a
margin, clear of the status bar and of the seed step's buttons, the seed step keeps the other
steps' side margins, and resuming the tour while a bubble shows starts it again from the first
step."""

from __future__ import annotations

import json

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import wait

TOUR_KEY = "aldrem:corvane:coach:wizard-walk"
STEPS = [("Start from a schema", "Schema"), ("Learn its shape", "Learn"),
         ("Generate a population", "Generate"), ("Every foreign key resolved", "Seed")]

# The settled bubble, its anchor, the status bar, the seed step's buttons and the side margins of
# the step's first card in the wizard's scrolling body; null while the bubble moves in.
MEASURE = """
const mark = document.querySelector("body > [role=dialog]");
const anchor = document.querySelector("[data-coach-anchor=true]");
if (!mark || !anchor || getComputedStyle(mark).visibility !== "visible") return null;
if (mark.getAnimations().some((a) => a.playState === "running")) return null;
const box = (r) => ({left: r.left, top: r.top, right: r.right, bottom: r.bottom});
const left = parseFloat(mark.style.left), top = parseFloat(mark.style.top);
let body = anchor.parentElement;
while (body && !/(auto|scroll)/.test(getComputedStyle(body).overflowY)) body = body.parentElement;
return {
  title: mark.querySelector("h2").textContent,
  counter: mark.innerText,
  mark: {left, top, right: left + mark.offsetWidth, bottom: top + mark.offsetHeight},
  anchor: box(anchor.getBoundingClientRect()),
  bar: box(document.querySelector("[data-testid=status-bar]").getBoundingClientRect()),
  sides: (() => {
    const outer = body.getBoundingClientRect();
    const card = body.firstElementChild.firstElementChild.getBoundingClientRect();
    return [Math.round(card.left - outer.left), Math.round(outer.right - card.right)];
  })(),
  buttons: [...document.querySelectorAll("button")]
    .filter((b) => ["Dry Run", "Seed Database", "Cleanup"].includes(b.innerText.trim()))
    .map((b) => box(b.getBoundingClientRect())),
  window: {width: innerWidth, height: innerHeight},
  current: document.querySelector("[aria-current=step]")?.innerText.trim() ?? null,
};
"""


def bubble(app, title: str) -> dict:
    return wait(app).until(lambda s: (m := s.execute_script(MEASURE)) and m["title"] == title
                           and m)


def overlaps(a: dict, b: dict) -> bool:
    return (a["left"] < b["right"] and b["left"] < a["right"] and a["top"] < b["bottom"]
            and b["top"] < a["bottom"])


def press_in_bubble(app, label: str) -> None:
    wait(app).until(lambda s: next((b for b in s.find_elements(
        By.CSS_SELECTOR, "body > [role=dialog] button")
        if b.get_attribute("textContent").strip() == label), None)).click()


def tour_command(app, label: str = "onboarding tour") -> None:
    ActionChains(app.session).key_down(Keys.CONTROL).send_keys("k").key_up(Keys.CONTROL).perform()
    # Typed into the palette's field once it has the focus.
    wait(app).until(lambda s: s.execute_script(
        "return document.activeElement?.getAttribute('role') === 'combobox'"))
    ActionChains(app.session).send_keys("onboarding tour").perform()
    wait(app).until(lambda s: next((o for o in s.find_elements(By.CSS_SELECTOR, "[role=option]")
                                    if label in o.get_attribute("textContent")), None)).click()


def stored_record(app):
    text = app.session.execute_script("return localStorage.getItem(arguments[0])", TOUR_KEY)
    return None if text is None else json.loads(text)


@pytest.fixture(scope="module")
def small_window(launch, module_profile, keyring, build_dir):
    ui.store_session(keyring)
    app = launch(module_profile, {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))})
    try:
        wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=app-shell]"))
        app.session.set_window_rect(width=1024, height=700)
        wait(app).until(lambda s: s.execute_script(
            "return innerWidth <= 1024 && innerHeight <= 700"))
        yield app
    finally:
        app.stop()


def test_every_bubble_fits_inside_the_window_and_clear_of_the_status_bar(small_window,
                                                                         build_dir):
    app = small_window
    tour_command(app, "Start onboarding tour")
    margins = []
    for number, (title, step) in enumerate(STEPS, start=1):
        if number > 1:
            press_in_bubble(app, "Next")
        m = bubble(app, title)
        mark, bar = m["mark"], m["bar"]
        assert m["current"].endswith(step) and f"{number}/4" in m["counter"], m
        assert mark["left"] >= 8 and mark["top"] >= 8, m
        assert mark["right"] <= m["window"]["width"] - 8, m
        assert mark["bottom"] <= bar["top"] - 8, m
        assert not any(overlaps(mark, button) for button in m["buttons"]), m
        assert not overlaps(mark, m["anchor"]), m
        margins.append(m["sides"])
        harness.save_screenshot(app, build_dir, f"tour-step-{number}-1024x700.png")
    # The seed step's cards keep the side margins of the other steps.
    assert margins[3] == margins[0] == margins[2] and margins[3][0] > 0, margins
    press_in_bubble(app, "Done")
    wait(app).until(lambda s: not s.find_elements(By.CSS_SELECTOR, "body > [role=dialog]"))


def test_resuming_while_a_bubble_shows_starts_again_from_the_first_step(small_window):
    app = small_window
    # Started, replayed or resumed: the first step, whatever the record held.
    tour_command(app)
    bubble(app, STEPS[0][0])
    for title, _ in STEPS[1:3]:
        press_in_bubble(app, "Next")
        bubble(app, title)
    assert stored_record(app) == {"status": "in-progress", "step": 2}

    tour_command(app, "Resume onboarding tour")
    m = bubble(app, STEPS[0][0])
    assert "1/4" in m["counter"] and m["current"].endswith("Schema"), m
    assert stored_record(app) == {"status": "in-progress", "step": 0}
