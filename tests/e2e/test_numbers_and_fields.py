"""Counts and count fields in the real window under the C locale: the page's language names no
locale there, so counts are grouped as in en-US, and the wizard's size field reads the typed text
("42abc" is 42), which a number field would report as empty."""

import json

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import click_button, page_text, wait
from wizard import stored_state

C_LOCALE = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LANGUAGE": ""}
HISTORY_KEY = "aldrem:corvane:generation-history"
HISTORY = {
    "state": {
        "generationHistory": [{
            "id": "h-1", "count": 100000, "format": "sql", "location": "",
            "timestamp": "2026-01-02T03:04:05.000Z", "jobId": "job-gone"}],
        "activeJobId": None,
        "activeJobRequest": None,
    },
    "version": 1,
}


@pytest.fixture(scope="module")
def c_locale(launch, tmp_path_factory, keyring, build_dir):
    """The program under LANG=C.UTF-8 with the stand-in Bridge, a session and one past
    population of 100000 patients."""
    profile = harness.Profile.create(tmp_path_factory.mktemp("c-locale"))
    profile.seed_page_store({harness.FIRST_VISIT_KEY: "1", HISTORY_KEY: json.dumps(HISTORY)})
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(binary), **C_LOCALE})
    yield app
    app.stop()


def test_counts_are_grouped_under_the_c_locale(c_locale):
    # The engine itself knows no locale here and would write "100000".
    language, plain = c_locale.session.execute_script(
        "return [navigator.language, (100000).toLocaleString()]")
    assert (language, plain) == ("C", "100000")
    wait(c_locale, 30).until(lambda s: "100,000 patients" in page_text(c_locale))
    assert "100000" not in page_text(c_locale)


def test_the_wizard_size_field_reads_the_number_the_entry_starts_with(c_locale):
    click_button(c_locale, "New population", timeout=30)
    wait(c_locale).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, "[data-testid=library-card-clinic-demo]"))[0].click()
    wait(c_locale).until(lambda s: "Schema Preview — 2 tables detected" in page_text(c_locale))
    click_button(c_locale, "Continue →")
    click_button(c_locale, "Continue →")
    size = wait(c_locale).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=population-size]"))
    size.send_keys(Keys.CONTROL, "a")
    size.send_keys("42abc")
    assert size.get_attribute("value") == "42abc"
    size.send_keys(Keys.TAB)
    wait(c_locale).until(lambda s: size.get_attribute("value") == "42")

    click_button(c_locale, "Generate")
    wait(c_locale).until(
        lambda s: ((stored_state(c_locale) or {}).get("activeJobRequest") or {}).get("count") == 42)
    wait(c_locale, 60).until(lambda s: "Export Generated Population" in page_text(c_locale))
