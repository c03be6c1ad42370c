"""The guided seed in the real window against the stand-in Bridge: a libpq target holding a user
name and a password is disclosed, sent and kept without either (the profile's files on disk, the
history export and what the Bridge was sent are searched), and a plan generated for another
schema than the target's is never disclosed for consent."""

from __future__ import annotations

import json
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from copilot import (ask, choose_posture, close_copilot, idle, open_copilot, panel_text, run,
                     set_catalog, wait_for_handle)
from settings_page import click, open_ai_tab, text_of, wait_outcome
from ui import click_button, wait
from wizard import connect_database, generate_from_schema

USER = "qa_alice7"
PASSWORD = "Hunter2Seed"
# Each target: its connection string, the line it is disclosed as, and what it must never show.
TARGETS = {
    "libpq": (f"host=localhost dbname=hospital user={USER} password={PASSWORD}",
              "postgres · localhost/hospital", [USER, PASSWORD]),
    "url-query": ("postgresql://db1.example.org/hospital?user=qa_url9&password=AtSign@Frag2027x",
                  "postgres · db1.example.org/hospital", ["qa_url9", "AtSign", "Frag2027x"]),
}
# Typed into a prompt: no part of a value is kept.
TYPED = ("Seed it with Server=s;Password=correct horse battery8;Database=d, "
         "then Driver={x};Pwd={Brace;Tail7q}; and Pwd={Brace Blank5w}")
TYPED_SECRETS = ["correct horse", "horse battery8", "battery8", "Brace;Tail", "Tail7q", "Blank5w"]
EXPORT_FILE = "aldrem-corvane-vantry-history.json"
DIALOG = "[role=dialog], [role=alertdialog]"
OTHER_SCHEMA = "The last generated population is for another schema:"



def start(launch, keyring, build_dir, profile):
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(binary), "ALDREM_STANDIN_AI_STEP_MS": "100"})
    wait_for_handle(app)
    return app


def open_seed_playbook(app) -> None:
    open_copilot(app)
    choose_posture(app, "guide")
    click_button(app, "Seed a test environment")
    wait(app).until(lambda s: "Back to playbooks" in panel_text(app))


def disclosure_card(app):
    return wait(app, 30).until(lambda s: next(iter(s.find_elements(
        By.CSS_SELECTOR, "[aria-label='Database seed']")), None))


def run_finished(app):
    """The guided run's status once the store has its outcome, else None."""
    return run(app, """
        const state = h.store.getState();
        const last = state.getActiveThread().messages.at(-1);
        return !state.streaming && last?.role === "assistant" && last.runStatus ?
          last.runStatus : null;
    """)


def export_history(app, profile) -> Path:
    """The settings page's history export, saved into the download folder."""
    saved = profile.home / "Downloads" / EXPORT_FILE
    open_ai_tab(app)
    click(app, "Export Corvane history")
    wait(app).until(lambda s: "Export Corvane conversation history?" in text_of(app, DIALOG))
    click(app, "Export with PHI", DIALOG)
    wait_outcome(app, "vantry-operations", "Corvane conversation history exported.")
    return saved


def files_holding(root: Path, texts: list[str]) -> dict[str, list[str]]:
    """Each text → the files under `root` that hold it, in UTF-8 or UTF-16 (web storage)."""
    found: dict[str, list[str]] = {text: [] for text in texts}
    for path in root.rglob("*"):
        if path.is_symlink() or not path.is_file():
            continue
        try:
            data = path.read_bytes()
        except OSError:
            continue
        for text in texts:
            forms = (text.encode(), text.encode("utf-16-le"), text.encode("utf-16-be"))
            if any(form in data for form in forms):
                found[text].append(str(path.relative_to(root)))
    return found


def close(app) -> None:
    """Closes the window, which writes the web view's storage out and stops the Bridge, and
    waits for both to be gone."""
    children = harness.descendants(app.pid)
    app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    assert app.wait_exit(15)
    app.stop()
    assert not harness.wait_gone(children, 15)


@pytest.fixture
def window(launch, keyring, build_dir, profile):
    app = start(launch, keyring, build_dir, profile)
    yield app
    if app.session is not None and app.is_running():
        close(app)
    app.stop()


@pytest.mark.parametrize("form", TARGETS)
def test_a_guided_seed_keeps_the_target_credentials_out_of_storage_and_the_export(
        window, profile, build_dir, form):
    target, target_line, secrets = TARGETS[form]
    app = window
    connect_database(app, target)
    generate_from_schema(app, 30)
    open_seed_playbook(app)
    card_text = app.session.execute_script("return arguments[0].innerText", disclosure_card(app))
    assert target_line in card_text
    for secret in secrets:
        assert secret not in panel_text(app)

    click_button(app, "Run playbook")
    status = wait(app, 60).until(lambda s: run_finished(app))
    assert status == "Success"
    harness.save_screenshot(app, build_dir, f"guide-seed-credentials-{form}.png")

    # The agent requests' bodies as the Bridge received them.
    sent = run(app, """
        const answer = await fetch((await h.bridgeBase()) + "/control/ai/agent-requests");
        return (await answer.json()).data.requests;
    """)
    agent = [json.loads(body) for body in sent]
    assert agent, sent
    seed_target = agent[-1]["seedTarget"]
    # The Bridge needs the connection string to seed; nothing else it is sent holds a credential.
    assert seed_target.pop("connectionString") == target
    assert seed_target["summary"] == target_line
    received = json.dumps(agent[-1], ensure_ascii=False)
    for secret in secrets:
        assert secret not in received
    # The stand-in quotes the summary back in its tool calls, so the thread holds the line.
    thread = run(app, "return h.store.getState().getActiveThread();")
    assert target_line in json.dumps(thread, ensure_ascii=False)

    exported = export_history(app, profile).read_text()
    assert target_line in exported
    for secret in secrets:
        assert secret not in exported

    close(app)
    found = files_holding(profile.root, [*secrets, target, target_line])
    assert found[target_line], "the thread was never written to the profile"
    assert {text: files for text, files in found.items() if text != target_line} == {
        text: [] for text in [*secrets, target]}


def test_credentials_typed_into_a_prompt_are_kept_nowhere(window, profile):
    app = window
    open_copilot(app)
    ask(app, TYPED)
    wait(app, 30).until(lambda s: idle(app) and run(app, """
        const last = h.store.getState().getActiveThread().messages.at(-1);
        return last?.role === "assistant" && last.content !== "";
    """))
    close_copilot(app)
    exported = export_history(app, profile).read_text()
    assert "Seed it with Server=s;Password=" in exported
    for secret in TYPED_SECRETS:
        assert secret not in exported

    close(app)
    found = files_holding(profile.root, ["Seed it with Server=s", *TYPED_SECRETS])
    assert found.pop("Seed it with Server=s"), "the thread was never written to the profile"
    assert found == {text: [] for text in TYPED_SECRETS}




def test_a_plan_for_another_schema_is_never_disclosed_for_consent(window, build_dir):
    app = window
    connect_database(app, "Host=localhost;Database=hospital")
    # The last job is generated from another schema than the connected target's two tables.
    job = run(app, """
        const base = await h.bridgeBase();
        const post = (path, body) => fetch(base + path, { method: "POST",
          headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) })
          .then((r) => r.json());
        await post("/api/corvane/library/hospital-ehr/use", {});
        return (await post("/api/corvane/generate", { count: 20, format: "sql" })).data.jobId;
    """)
    wait(app, 60).until(lambda s: run(app, """
        const r = await fetch((await h.bridgeBase()) + "/api/corvane/generate/" + args[0]);
        return (await r.json()).data?.status === "complete";
    """, job))

    # With a model: the run cannot be approved, and nothing is disclosed.
    open_seed_playbook(app)
    wait(app, 30).until(lambda s: OTHER_SCHEMA in panel_text(app))
    run_button = next(b for b in ui.by_text(app, "button", "Run playbook"))
    assert not run_button.is_enabled()
    assert not app.session.find_elements(By.CSS_SELECTOR, "[aria-label='Database seed']")
    harness.save_screenshot(app, build_dir, "guide-seed-other-schema.png")

    # Without one: the walk stops after the dry run, with no consent asked.
    close_copilot(app)
    set_catalog(app, models="none")
    open_copilot(app)
    click_button(app, "Seed a test environment")
    click_button(app, "Fingerprint the connected target")
    wait(app, 30).until(lambda s: OTHER_SCHEMA in panel_text(app))
    text = panel_text(app)
    assert "Approve and run the seed" not in text
    assert "Approving this plan is the consent" not in text
    assert "planned rows disclosed for approval." not in text
    assert any(b.is_enabled() for b in ui.by_text(app, "button", "Try again"))
    harness.save_screenshot(app, build_dir, "guide-walk-other-schema.png")
