"""Views of a generation job against the stand-in Bridge: a running job is followed wherever it
shows, a job the Bridge forgot or cut short leaves no stale figures and says how it ended, and a
start with a kept job lands where that job is."""

import json
import os
import re
import shutil
import signal

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from ui import click_button, go_to, page_text, wait
from wizard import generate_to_export, open_generate_step, stored_state

HOME_TITLE = "Generate epidemiologically grounded synthetic patient populations."
INTERRUPTED = "Generation was interrupted: the Bridge stopped before the job finished."
DOCK_KEY = "corvane:bottom-dock"
# Long enough that a job is still running whatever a test does meanwhile.
SLOW_JOB_MS = 120_000


@pytest.fixture
def start(launch, profile, keyring, build_dir):
    """Starts the program signed in, with the stand-in Bridge pacing each job over `job_ms`;
    what it started is stopped when the test ends."""
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    started: list[harness.App] = []

    def run(job_ms: int) -> harness.App:
        app = launch(profile, {"ALDREM_BRIDGE_BIN": str(binary),
                               "ALDREM_STANDIN_JOB_MS": str(job_ms)})
        app.bridge_binary = binary
        started.append(app)
        return app

    yield run
    for app in started:
        app.stop()


def bridge_online(app) -> bool:
    found = app.session.find_elements(By.CSS_SELECTOR, "[data-testid=status-bar-bridge]")
    return bool(found) and found[0].get_attribute("data-status") == "online"


def kill_bridge(app) -> None:
    """Ends the Bridge child at once, as a crash would (it writes nothing more), and waits for
    the page to see it gone."""
    for pid in harness.bridge_children(app.pid, app.bridge_binary):
        os.kill(pid, signal.SIGKILL)
    wait(app, 30).until(lambda s: not bridge_online(app))


def restart_bridge(app) -> None:
    assert app.invoke("retry_bridge")["ok"]
    wait(app, 30).until(lambda s: bridge_online(app))


def close_and_wait(app) -> None:
    app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    assert app.wait_exit(20)
    app.stop()


def generating(app) -> bool:
    """Whether the wizard's Generate step shows a job running (its count grouped or not)."""
    return re.search(r"Generating [\d,.\s]+ patients\.\.\.", page_text(app)) is not None


def start_wizard_job(app, count: int) -> str:
    """Starts a generation of `count` patients in the wizard; answers its job identifier once
    the step shows it running."""
    open_generate_step(app, count)
    click_button(app, "Generate")
    wait(app).until(lambda s: generating(app))
    return wait(app).until(lambda s: (stored_state(app) or {}).get("activeJobId"))


def leave_for_learn(app) -> None:
    """Goes to the Learn page and waits until it shows (the page before it is gone)."""
    go_to(app, "/learn")
    wait(app).until(lambda s: "Analyze sample data from a connected database" in page_text(app))


def progress_shown(app) -> bool:
    """Whether the wizard's bar shows some progress of the job."""
    return app.session.execute_script("""
        const bar = document.querySelector("[role=progressbar]");
        return bar !== null && Number(bar.getAttribute("aria-valuenow")) > 0;
    """)


def live_view_shown(app) -> bool:
    """Whether the seed page shows the figures of a running generation."""
    return bool(app.session.find_elements(By.CSS_SELECTOR, "[aria-label='Live generation']"))


def stored_dock(app) -> dict | None:
    text = app.session.execute_script("return localStorage.getItem(arguments[0])", DOCK_KEY)
    return None if text is None else json.loads(text)


def test_a_running_job_reopens_its_generation_on_the_home_page(start):
    app = start(SLOW_JOB_MS)
    start_wizard_job(app, 500)
    leave_for_learn(app)
    assert not generating(app)
    go_to(app, "/")
    wait(app).until(lambda s: generating(app))
    assert "Population Configuration" in page_text(app)


def test_a_job_the_bridge_forgot_leaves_no_running_figures_on_the_seed_page(start, profile):
    app = start(SLOW_JOB_MS)
    start_wizard_job(app, 500)
    wait(app, 30).until(lambda s: progress_shown(app))
    leave_for_learn(app)
    assert not generating(app)

    # The Bridge comes back without its job files: it no longer knows the job.
    kill_bridge(app)
    shutil.rmtree(profile.home / ".aldrem" / "bridge" / "standin" / "jobs", ignore_errors=True)
    restart_bridge(app)
    go_to(app, "/")
    wait(app, 30).until(lambda s: stored_state(app)["activeJobId"] is None)

    go_to(app, "/seed")
    wait(app).until(lambda s: "Database Seeding" in page_text(app))
    assert not live_view_shown(app)


def test_the_seed_page_follows_a_job_the_wizard_started_to_its_end(start):
    app = start(8000)
    start_wizard_job(app, 2000)
    wait(app, 30).until(lambda s: progress_shown(app))
    go_to(app, "/seed")
    wait(app).until(lambda s: live_view_shown(app))
    # The wizard's own polling ended with its step; the live view asks the Bridge itself until
    # the job completes, when it hides.
    wait(app, 90).until(lambda s: not live_view_shown(app))
    assert "Database Seeding" in page_text(app)


def test_a_job_cut_short_by_a_closed_window_says_so_on_the_next_start(start):
    app = start(SLOW_JOB_MS)
    start_wizard_job(app, 100_000)
    close_and_wait(app)

    app = start(SLOW_JOB_MS)
    wait(app, 40).until(lambda s: INTERRUPTED in page_text(app))
    assert "Population Configuration" in page_text(app)
    assert "No schema connected yet" not in page_text(app)
    assert stored_state(app)["activeJobId"] is None


def test_the_generation_page_says_how_a_job_cut_short_ended(start):
    app = start(SLOW_JOB_MS)
    open_generate_step(app, 100)
    go_to(app, "/generate")
    click_button(app, "Generate Population", timeout=30)
    wait(app).until(lambda s: "Generation In Progress" in page_text(app))
    leave_for_learn(app)
    assert "Generation In Progress" not in page_text(app)

    # A Bridge that stopped in the middle of the job keeps it as interrupted.
    kill_bridge(app)
    restart_bridge(app)
    go_to(app, "/generate")
    wait(app, 30).until(lambda s: INTERRUPTED in page_text(app))
    assert "Age Range" in page_text(app)
    assert stored_state(app)["activeJobId"] is None


def test_a_start_after_a_finished_job_shows_the_home_and_leaves_the_dock(start):
    app = start(0)
    generate_to_export(app, 50)
    # The dock as the user left it: closed.
    app.session.execute_script(
        "localStorage.setItem(arguments[0], arguments[1])", DOCK_KEY,
        json.dumps({"open": False, "activeTabId": "run-output", "height": 240}))
    close_and_wait(app)

    app = start(0)
    wait(app, 40).until(lambda s: HOME_TITLE in page_text(app))
    assert stored_state(app)["activeJobId"] is not None
    assert "Population Configuration" not in page_text(app)
    assert "No schema connected yet" not in page_text(app)
    assert stored_dock(app)["open"] is False


def test_a_job_cut_short_by_a_bridge_that_died_first_says_so_wherever_it_is_looked_for(start):
    app = start(SLOW_JOB_MS)
    start_wizard_job(app, 100_000)
    kill_bridge(app)
    close_and_wait(app)

    app = start(SLOW_JOB_MS)
    wait(app, 40).until(lambda s: INTERRUPTED in page_text(app))
    assert stored_state(app)["activeJobId"] is None
    # The home, the generation page and the home again each say how the job ended.
    click_button(app, "Back")
    wait(app).until(lambda s: HOME_TITLE in page_text(app))
    assert INTERRUPTED in page_text(app)
    go_to(app, "/generate")
    wait(app).until(lambda s: "Age Range" in page_text(app))
    wait(app).until(lambda s: INTERRUPTED in page_text(app))
    go_to(app, "/")
    wait(app).until(lambda s: HOME_TITLE in page_text(app))
    assert INTERRUPTED in page_text(app)
