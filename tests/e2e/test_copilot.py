"""The copilot in the frame's right pane, driven by clicks and typing against the stand-in Bridge:
a question asked and its answer streamed, the four postures, a plan run in the background that
is noticed after a restart, the guided seed walk without a model, a failed job noticed above
the panel, and the Bridge dying while the copilot is open."""

from __future__ import annotations

import os
import signal
from types import SimpleNamespace

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from copilot import (RECORD_KEY, ServiceBridge, ask, button, choose_posture, close_copilot,
                     composer, control, idle, last_entry, noticed_text, open_copilot, panel_text,
                     set_catalog, use_clinic_demo, wait_for_handle)
from ui import click_button, go_to, page_text, wait
from population_bridge import sample_ddl
from wizard import connect_database, generate_from_schema, open_generate_step, stored_state

QUESTION = "Which tables does the schema have?"


@pytest.fixture(scope="module")
def copilot(launch, keyring, build_dir, tmp_path_factory):
    """One program on a Bridge running as a service; `restart` closes the window and starts the
    program again on the same profile and Bridge."""
    profile = harness.Profile.create(tmp_path_factory.mktemp("copilot"))
    # Steps slow enough that a background run is still running when the window closes.
    bridge = ServiceBridge(harness.bridge_binary(build_dir), profile,
                           {"ALDREM_STANDIN_AI_STEP_MS": "1500"})
    ui.store_session(keyring)
    state = SimpleNamespace(app=None, bridge=bridge)

    def start():
        state.app = launch(profile)
        wait_for_handle(state.app)

    def restart():
        state.app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        assert state.app.wait_exit(15)
        state.app.stop()
        start()

    state.restart = restart
    try:
        start()
        use_clinic_demo(state.app)
        yield state
    finally:
        if state.app is not None:
            state.app.stop()
        bridge.stop()


@pytest.fixture
def window(copilot):
    """The program of the moment, named so that a failing test's window is saved."""
    return copilot.app


def watch_conversation(app) -> None:
    """Records the lengths the last conversation entry's text takes, to see an answer grow."""
    app.session.execute_script("""
        window.__seenLengths = new Set();
        const observer = new MutationObserver(() => {
          const last = document.querySelector("ul[aria-label=Conversation] > li:last-child");
          if (last) window.__seenLengths.add(last.innerText.length);
        });
        observer.observe(document.querySelector("section[aria-label=Vantry]"),
          { subtree: true, childList: true, characterData: true });
        window.__stopWatching = () => observer.disconnect();
    """)


def seen_lengths(app) -> int:
    return app.session.execute_script(
        "window.__stopWatching(); return window.__seenLengths.size")


POSTURE_VIEWS = [
    ("explain", lambda app: composer(app).get_attribute("placeholder") ==
     "What should Vantry explain from this view?"),
    ("guide", lambda app: "First-party playbooks — bounded, checkpointed, and verified by the "
     "deterministic engine." in panel_text(app)),
    ("run", lambda app: composer(app).get_attribute("placeholder") ==
     "Describe the outcome you want…"),
]


def test_a_question_is_answered_in_the_panel_in_every_posture(window, build_dir):
    app = window
    open_copilot(app)
    assert composer(app).get_attribute("placeholder") == "Ask a question…"
    watch_conversation(app)
    # An answer long enough to stream over many frames: the panel draws once per frame.
    assert control(app, "/control/ai/next-stream", {"deltas": 20000})["status"] == 200
    ask(app, QUESTION)
    wait(app, 60).until(lambda s: "patients" in panel_text(app) and idle(app))
    text = panel_text(app)
    assert QUESTION in text and "Vantry" in text
    # The answer was drawn in pieces as it streamed, not only once whole.
    assert seen_lengths(app) > 2
    assert composer(app).get_attribute("value") == ""
    harness.save_screenshot(app, build_dir, "copilot-ask.png")

    for name, shown in POSTURE_VIEWS:
        choose_posture(app, name)
        wait(app).until(lambda s: shown(app))
        harness.save_screenshot(app, build_dir, f"copilot-posture-{name}.png")


def test_a_background_plan_run_is_noticed_after_a_restart(copilot, build_dir):
    app = copilot.app
    open_copilot(app)
    button(app, "Start new thread").click()
    choose_posture(app, "run")
    ask(app, "Inspect the connected schema and summarize the tables")
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR,
                                                  "textarea[aria-label='Plan step 2']"))
    text = panel_text(app)
    assert ("Review the plan. Edit or remove a step, then run — nothing executes until you do."
            in text)
    assert "on-device" in text
    harness.save_screenshot(app, build_dir, "copilot-plan-editor.png")

    click_button(app, "Run in background")
    wait(app).until(lambda s: "Running in background — you can keep working" in panel_text(app))
    record = wait(app).until(lambda s: s.execute_script(
        "return JSON.parse(localStorage.getItem(arguments[0]))", RECORD_KEY))

    copilot.restart()
    app = copilot.app
    open_copilot(app)
    notice = "Background run finished — the result is in this thread."
    # One reading of the panel: the notice stands only above a thread that holds the result.
    text = wait(app, 60).until(lambda s: (lambda t: t if notice in t else None)(panel_text(app)))
    assert "Run complete" in text
    assert app.session.execute_script(
        "return localStorage.getItem(arguments[0])", RECORD_KEY) is None
    assert record["runId"]
    button(app, "Dismiss run notice").click()
    wait(app).until(lambda s: notice not in panel_text(app))


def test_the_seed_playbook_is_walked_without_a_model(window, build_dir, pg):
    app = window
    close_copilot(app)
    # The seed writes: the target is a database of the private cluster holding the schema the
    # connection stands in with.
    database = pg.create_database("walk")
    pg.psql(database, "-1", "-c", sample_ddl("clinic-demo"))
    target = pg.connection_string(database)
    connect_database(app, target)
    generate_from_schema(app, 40)
    # No pulled model: the guide posture runs the seed playbook as the deterministic walk.
    set_catalog(app, playbooks="seed", models="none")
    open_copilot(app)
    choose_posture(app, "guide")
    click_button(app, "Seed a test environment")
    wait(app).until(lambda s: "Back to playbooks" in panel_text(app))
    click_button(app, "Fingerprint the connected target")
    card = wait(app, 30).until(lambda s: next(iter(s.find_elements(
        By.CSS_SELECTOR, "[aria-label='Database seed']")), None))
    card_text = app.session.execute_script("return arguments[0].innerText", card)
    assert f"postgres · 127.0.0.1/{database}" in card_text
    assert "sch-" in card_text and "fk-ordered synthetic-prefix INSERT" in card_text
    assert "CORVANE_" in card_text and "patients" in card_text and "encounters" in card_text
    # The target line never carries the connection string itself.
    assert target not in panel_text(app)
    assert "Approving this plan is the consent for one append-only seed" in panel_text(app)
    assert "planned rows disclosed for approval." in panel_text(app)
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", card)
    harness.save_screenshot(app, build_dir, "copilot-seed-walk.png")

    click_button(app, "Approve and run the seed")
    wait(app, 60).until(lambda s: "Seed reconciled — " in panel_text(app))
    text = panel_text(app)
    assert "database-confirmed rows match the approved plan." in text
    assert "did not reconcile" not in text
    assert pg.row_counts(database, ["patients", "encounters"])["patients"] == 40
    app.session.execute_script("""
        const shown = [...document.querySelectorAll("section[aria-label=Vantry] *")].filter(
          (e) => e.textContent.trim().startsWith("Seed reconciled")).pop();
        shown.scrollIntoView({ block: "center" });
    """)
    harness.save_screenshot(app, build_dir, "copilot-seed-reconciled.png")
    click_button(app, "Start over")
    wait(app).until(lambda s: "Fingerprint the connected target" in panel_text(app))
    click_button(app, "Back to playbooks")


def test_a_failed_job_is_noticed_above_the_panel(window, build_dir):
    app = window
    close_copilot(app)
    go_to(app, "/")
    click_button(app, "Back")  # from the wizard's export step, left there by the seed walk
    before = stored_state(app)["activeJobId"]
    open_generate_step(app, 5000)
    click_button(app, "Generate")
    job = wait(app).until(lambda s: (stored_state(app) or {}).get("activeJobId") not in
                          (None, before) and stored_state(app)["activeJobId"])
    # Held first, so that it cannot finish before it is failed.
    assert control(app, f"/control/jobs/{job}/hold")["status"] == 200
    assert control(app, f"/control/jobs/{job}/fail")["status"] == 200
    wait(app, 30).until(lambda s: "failed" in page_text(app).lower())
    # Leaving the job's view is the moment the failure is worth a word.
    open_copilot(app)
    go_to(app, "/learn")
    text = f"Job {job} failed — explain what went wrong?"
    wait(app).until(lambda s: text in noticed_text(app))
    noticed = noticed_text(app).lower()  # the tags are drawn in capitals
    assert f"corvanestore.jobprogress · job {job}" in noticed
    assert "deterministic" in noticed and "needs attention" in noticed
    harness.save_screenshot(app, build_dir, "copilot-noticed.png")
    button(app, "Dismiss suggestion").click()
    wait(app).until(lambda s: text not in noticed_text(app))
    # Coming back and leaving again raises no second one for the dismissed failure.
    go_to(app, "/")
    go_to(app, "/learn")
    wait(app).until(lambda s: "Corvane" in panel_text(app))
    assert text not in noticed_text(app)


@pytest.fixture(scope="module")
def child_bridge(launch, keyring, build_dir, tmp_path_factory):
    """The program with the stand-in Bridge as its own child."""
    ui.store_session(keyring)
    profile = harness.Profile.create(tmp_path_factory.mktemp("copilot-child"))
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))})
    yield app
    app.stop()


def test_a_dead_bridge_shows_an_error_and_the_composer_goes_on(child_bridge, build_dir):
    app = child_bridge
    wait_for_handle(app)
    use_clinic_demo(app)
    open_copilot(app)
    ask(app, QUESTION)
    wait(app, 30).until(lambda s: "patients" in panel_text(app) and idle(app))

    children = harness.bridge_children(app.pid, harness.bridge_binary(build_dir))
    assert len(children) == 1
    os.kill(children[0], signal.SIGKILL)
    assert harness.wait_gone(children, 5) == []

    for attempt in ("Are you still there?", "And now?"):
        ask(app, attempt)
        wait(app, 30).until(lambda s: idle(app) and last_entry(app).startswith("Error: "))
        assert "Thinking…" not in panel_text(app)
        assert attempt in panel_text(app)
    harness.save_screenshot(app, build_dir, "copilot-bridge-gone.png")
