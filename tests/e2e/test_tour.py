"""The guided tour against the stand-in Bridge: started from the palette on a profile past its
first visit, its coach marks point at the wizard's steps and move it along, the last one shows
the sample seed results without touching a database, and its progress survives a restart."""

import json
from types import SimpleNamespace

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import by_text, page_text, wait

TOUR_KEY = "aldrem:corvane:coach:wizard-walk"

MARK = """
const mark = document.querySelector("body > [role=dialog]");
const anchor = document.querySelector("[data-coach-anchor=true]");
if (!mark || !anchor || getComputedStyle(mark).visibility !== "visible") return null;
// Settled: its entry animation has ended.
if (mark.getAnimations().some((a) => a.playState === "running")) return null;
// Laid-out box, not the entry animation's scaled one.
const m = { left: parseFloat(mark.style.left), top: parseFloat(mark.style.top),
            width: mark.offsetWidth };
m.bottom = m.top + mark.offsetHeight;
const a = anchor.getBoundingClientRect();
return {
  title: mark.querySelector("h2").textContent,
  text: mark.innerText,
  width: Math.round(m.width),
  left: Math.round(m.left - a.left),
  gap: Math.round(m.top - a.bottom),
  above: Math.round(a.top - m.bottom),
  anchorText: anchor.innerText,
  outline: anchor.style.outline,
  current: document.querySelector("[aria-current=step]")?.innerText.trim() ?? null,
};
"""


def coach_mark(app, title):
    """The shown coach mark titled `title`, measured against its anchor."""
    return wait(app).until(lambda s: (m := s.execute_script(MARK)) and m["title"] == title and m)


def press_in_mark(app, label):
    """Clicks the coach mark's own button `label`."""
    wait(app).until(lambda s: next((b for b in s.find_elements(
        By.CSS_SELECTOR, "body > [role=dialog] button")
        if b.get_attribute("textContent").strip() == label), None)).click()


def stored_record(app):
    text = app.session.execute_script("return localStorage.getItem(arguments[0])", TOUR_KEY)
    return None if text is None else json.loads(text)


def past_first_visit(app):
    """The app shell (the harness's profile is past its first visit)."""
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=app-shell]"))


def run_tour_command(app, label):
    ActionChains(app.session).key_down(Keys.CONTROL).send_keys("k").key_up(Keys.CONTROL).perform()
    field = wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, "[role=combobox]"))
    field.send_keys("onboarding tour")
    row = wait(app).until(lambda s: next((o for o in s.find_elements(By.CSS_SELECTOR, "[role=option]")
                                          if label in o.get_attribute("textContent")), None))
    row.click()


@pytest.fixture(scope="module")
def tour(launch, module_profile, keyring, build_dir):
    ui.store_session(keyring)
    env = {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))}
    started = []

    def start():
        app = launch(module_profile, env)
        started.append(app)
        past_first_visit(app)
        return app

    def restart(app):
        app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        app.wait_exit(15)
        app.stop()
        shown.app = start()
        return shown.app

    shown = SimpleNamespace(app=start(), restart=restart)
    yield shown
    for app in started:
        app.stop()


def test_the_palette_starts_the_tour_beside_the_schema_step(tour, build_dir):
    app = tour.app
    assert stored_record(app) is None
    run_tour_command(app, "Start onboarding tour")
    mark = coach_mark(app, "Start from a schema")
    assert mark["width"] == 280 and mark["left"] == 0
    assert mark["gap"] == 8 or mark["above"] == 8, mark
    assert "Pick a sample — no database, no PHI." in mark["text"] and "1/4" in mark["text"]
    # The anchor is the sample-schema panel, listing the tour's sample library.
    assert "Outpatient clinic" in mark["anchorText"]
    assert mark["outline"].startswith("2px solid")
    assert mark["current"].endswith("Schema")
    harness.save_screenshot(app, build_dir, "tour-coach-mark.png")


def test_next_moves_the_wizard_to_the_sample_seed_results(tour):
    app = tour.app
    for title, step, counter in [("Learn its shape", "Learn", "2/4"),
                                 ("Generate a population", "Generate", "3/4"),
                                 ("Every foreign key resolved", "Seed", "4/4")]:
        press_in_mark(app, "Next")
        mark = coach_mark(app, title)
        assert mark["current"].endswith(step) and counter in mark["text"], mark
    assert "Done" in mark["text"]
    assert "Foreign Key Integrity" in mark["anchorText"]
    assert "fk_encounters_patient_id" in mark["anchorText"]
    text = page_text(app)
    assert "patients" in text and "250" in text
    # The sample target names no real host: its seed actions stay off.
    for name in ("Dry Run", "Seed Database", "Cleanup"):
        assert not any(b.is_enabled() for b in by_text(app, "button", name)), name
    assert stored_record(app) == {"status": "in-progress", "step": 3}


def test_the_stored_record_holds_after_a_restart(tour):
    app = tour.restart(tour.app)
    assert stored_record(app) == {"status": "in-progress", "step": 3}
    # Resuming replays from the first step; skipping then stores where it stopped.
    run_tour_command(app, "Resume onboarding tour")
    mark = coach_mark(app, "Start from a schema")
    assert "1/4" in mark["text"]
    press_in_mark(app, "Skip tour")
    wait(app).until(lambda s: not s.find_elements(By.CSS_SELECTOR, "body > [role=dialog]"))
    assert stored_record(app) == {"status": "dismissed", "step": 0}
    # The anchor is given back as it was.
    assert not app.session.find_elements(By.CSS_SELECTOR, "[data-coach-anchor]")


def test_done_leaves_the_wizard_on_the_schema_step_with_no_step_done(tour):
    app = tour.app
    run_tour_command(app, "Resume onboarding tour")
    coach_mark(app, "Start from a schema")
    for title in ("Learn its shape", "Generate a population", "Every foreign key resolved"):
        press_in_mark(app, "Next")
        coach_mark(app, title)
    press_in_mark(app, "Done")
    wait(app).until(lambda s: not s.find_elements(By.CSS_SELECTOR, "body > [role=dialog]"))
    assert stored_record(app) == {"status": "completed", "step": 4}
    # The tour's walk over sample data did none of the steps: the wizard starts at its first.
    wait(app).until(lambda s: (s.execute_script(
        "return document.querySelector('[aria-current=step]')?.innerText.trim()") or "")
        .endswith("Schema"))
    assert not app.session.find_elements(By.CSS_SELECTOR, "[data-state=done]")
    assert "Ready" not in page_text(app)
