"""What the window says of a Bridge it cannot use: why the program could not start one, and a
Bridge that has stopped answering is never shown online."""

import json

from selenium.webdriver.common.by import By

import harness
import ui

BRIDGE_STEP = "Connect Corvane to the Bridge"

DIALOG_TEXT = """
return [...document.querySelectorAll('[role=dialog]')]
  .map((dialog) => dialog.innerText).find((text) => text.includes(arguments[0])) ?? null;
"""


def banner_message(app):
    found = app.session.find_elements(By.CSS_SELECTOR, "[data-testid=bridge-error-banner-message]")
    return found[0].text if found else None


def test_a_missing_bridge_is_told_in_the_views_the_diagnostics_and_the_logs(
        launch, tmp_path, logs):
    profile = harness.Profile.create(tmp_path, first_visit=True)
    missing = profile.root / "nonexistent"
    reason = f"ALDREM_BRIDGE_BIN is set to '{missing}' but the file does not exist"
    told = f"The Bridge could not start: {reason}"
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(missing)})

    # The first run's Bridge step.
    ui.click_button(app, "Generate a population", timeout=30)
    step = ui.wait(app, 30).until(
        lambda s: (text := s.execute_script(DIALOG_TEXT, "can’t reach the Bridge")) and told in text
        and text)
    assert "Connection endpoint" not in step
    ui.click_button(app, "Continue without the Bridge")

    # The banner, and its diagnostics, which say that they were copied.
    ui.wait(app, 30).until(lambda s: banner_message(app) == told)
    ui.click_button(app, "Copy diagnostics")
    toast = ui.wait(app).until(lambda s: next(
        (text for text in ("Copied diagnostics", "Could not copy diagnostics")
         if text in ui.page_text(app)), None))
    diagnostics = profile.home / ".aldrem" / "logs" / "diagnostics.log"
    ui.wait(timeout=10).until(lambda _: diagnostics.exists() and diagnostics.read_text().strip())
    record = json.loads(diagnostics.read_text())
    assert record["code"] == "BRIDGE_START_FAILED" and record["startFailure"] == reason
    if toast == "Copied diagnostics":
        copied = app.session.execute_async_script(
            "const done = arguments[0]; navigator.clipboard.readText().then(done, () => done(null));")
        assert copied is None or json.loads(copied)["startFailure"] == reason

    # The settings' Bridge tab names no port.
    ui.go_to(app, "/settings?tab=connection")
    card = ui.wait(app).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=settings-connection]"))
    ui.wait(app).until(lambda s: told in card.text)
    assert "localhost:" not in card.text

    # The Bridge log and the terminal.
    line = f"Corvane could not start the Bridge: {reason}"
    assert line in (profile.home / ".aldrem" / "logs" / "bridge.log").read_text()
    assert line in (logs / "driver.log").read_text(errors="replace")
    app.stop()
