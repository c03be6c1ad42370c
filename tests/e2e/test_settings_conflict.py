"""The AI tab's operations limits through a change made elsewhere, in the real window against the
stand-in Bridge: the refused save keeps the chosen limit, names the stored value that changed
meanwhile, and the next save stores what was chosen."""

from __future__ import annotations

import pytest

from copilot import program_on_a_service_bridge
from settings_page import CONFLICT, bridge_call, click, effective_value, open_ai_tab, wait_outcome
from ui import wait

OPERATIONS = "#vantry-operations"

# The picker labelled `label` in the operations section: its shown text, or null.
_PICKER = """
const [section, label] = arguments;
return [...document.querySelectorAll(`${section} [role=combobox]`)].find((box) =>
  document.getElementById(box.getAttribute("aria-labelledby") ?? "")?.innerText.trim() === label
) ?? null;
"""


@pytest.fixture(scope="module")
def settings(launch, keyring, build_dir, tmp_path_factory):
    with program_on_a_service_bridge(launch, keyring, build_dir,
                                     tmp_path_factory.mktemp("settings-conflict"), {}) as state:
        yield state


@pytest.fixture
def window(settings):
    """The program, named so that a failing test's window is saved."""
    return settings.app


def picker(app, label: str):
    return app.session.execute_script(_PICKER, OPERATIONS, label)


def picker_text(app, label: str) -> str:
    box = picker(app, label)
    return box.text.strip() if box is not None else ""


def choose(app, label: str, option: str) -> None:
    """Opens the picker `label` and clicks its option `option`."""
    box = wait(app).until(lambda s: picker(app, label))
    app.session.execute_script("arguments[0].scrollIntoView({block: 'center'})", box)
    box.click()
    item = wait(app).until(lambda s: next(
        (o for o in s.find_elements("css selector", "[role=listbox] [role=option]")
         if o.text.strip() == option), None))
    item.click()
    wait(app).until(lambda s: picker_text(app, label) == option)


def section_text(app) -> str:
    return app.session.execute_script(
        "return document.querySelector(arguments[0])?.innerText ?? ''", OPERATIONS)


def write_elsewhere(base: str, **operations: int) -> None:
    """A change of the operations limits made by another client, on the current revision."""
    current = bridge_call(base, "GET", "/api/ai/settings/effective")["data"]
    stored = {entry["key"]: entry["value"] for entry in current["settings"]}
    body = {"maxSteps": stored["agent.run.maxSteps"],
            "maxWallClockSeconds": stored["agent.run.maxWallClockSeconds"],
            "maxConcurrentBackground": stored["agent.run.maxConcurrentBackground"],
            "retentionDays": stored["history.retentionDays"],
            "maxThreads": stored["history.maxThreads"],
            **operations, "expectedRevision": current["revision"]}
    assert bridge_call(base, "PUT", "/api/ai/config/operations", body)["success"]


def test_a_conflict_keeps_the_chosen_limit_and_the_retry_stores_it(window, settings):
    app, base = window, settings.bridge.base
    open_ai_tab(app)
    wait(app, 30).until(lambda s: picker_text(app, "Maximum steps") == "5 turns")
    choose(app, "Maximum steps", "10 turns")

    bridge_call(base, "POST", "/control/ai/settings/bump")
    write_elsewhere(base, maxWallClockSeconds=300)
    click(app, "Save operations", OPERATIONS)
    wait_outcome(app, "vantry-operations", CONFLICT)
    assert effective_value(base, "agent.run.maxSteps") == 5

    # The reload kept the unsaved choice, took the other new value and names it.
    assert picker_text(app, "Maximum steps") == "10 turns"
    assert picker_text(app, "Wall-clock limit") == "5 min"
    assert ("Changed elsewhere meanwhile: Wall-clock limit is now 5 min. "
            "Your unsaved choices are kept.") in section_text(app)

    click(app, "Save operations", OPERATIONS)
    wait_outcome(app, "vantry-operations", "Operations policy updated.")
    assert effective_value(base, "agent.run.maxSteps") == 10
    assert effective_value(base, "agent.run.maxWallClockSeconds") == 300
    wait(app).until(lambda s: "Changed elsewhere meanwhile" not in section_text(app))
    assert picker_text(app, "Maximum steps") == "10 turns"
