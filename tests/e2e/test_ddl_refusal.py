"""A broken DDL script in the wizard's Schema step, against the stand-in Bridge: the step shows
the refusal with its line and column, no schema is loaded and Continue is not offered."""

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.file_detector import UselessFileDetector

from ui import by_text, click_button, go_to, page_text, wait

MISSING_COMMA = """CREATE TABLE providers (id SERIAL PRIMARY KEY, npi VARCHAR(10) NOT NULL);
CREATE TABLE patients (
  id SERIAL PRIMARY KEY
  first_name VARCHAR(100) NOT NULL
);
"""

UNBALANCED = """CREATE TABLE patients (id SERIAL PRIMARY KEY);
CREATE TABLE encounters (
  id SERIAL PRIMARY KEY,
  patient_id INT NOT NULL REFERENCES patients (id,
  reason VARCHAR(200)
);
"""

EMPTY = "No schema connected yet"


def open_upload(app):
    """The wizard opened afresh from the home page, in its upload mode."""
    # Away and back: the home page shows again, its wizard closed.
    go_to(app, "/settings")
    wait(app).until(lambda s: not by_text(app, "button", "Upload DDL"))
    go_to(app, "/")
    click_button(app, "New population", timeout=30)
    click_button(app, "Upload DDL")
    return wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, "[data-testid=ddl-input]"))


def alert_text(app):
    return app.session.execute_script(
        "const a = document.querySelector('[role=alert]'); return a && a.innerText")


def continue_offered(app) -> bool:
    return any(button.is_enabled() for button in by_text(app, "button", "Continue →"))


def refused_with(app, place: str) -> str:
    """The step's error once it names `place`; then neither a schema nor Continue shows."""
    alert = wait(app, 30).until(lambda s: (a := alert_text(app)) and place in a and a)
    assert EMPTY in page_text(app)
    assert not continue_offered(app)
    assert not app.session.find_elements(By.CSS_SELECTOR, "[data-testid=schema-graph]")
    return alert


def bridge_schema_status(app) -> int:
    """The HTTP status of the Bridge's current schema, asked at the address the step asks."""
    url = wait(app).until(lambda s: s.execute_script("""
        const entry = performance.getEntriesByType("resource")
          .find((e) => new URL(e.name).pathname === "/api/corvane/schema");
        return entry && entry.name;"""))
    return app.session.execute_async_script(
        "const done = arguments[1]; fetch(arguments[0]).then((r) => done(r.status), () => done(0));",
        url)


def pasted(app, area, script):
    # As a paste inserts it: typed keys would turn the line ends into presses of Enter.
    area.click()
    app.session.execute_script("document.execCommand('insertText', false, arguments[0])", script)
    wait(app).until(lambda s: s.execute_script("return arguments[0].value", area) == script)


def chosen_as_file(app, area, script, tmp_path):
    path = tmp_path / "broken.sql"
    path.write_text(script)
    # The driver runs on this machine: the path is typed into the chooser, not uploaded.
    app.session.file_detector = UselessFileDetector()
    app.session.find_element(By.CSS_SELECTOR, "[data-testid=ddl-file]").send_keys(str(path))
    wait(app).until(lambda s: s.execute_script(
        "return document.querySelector('[data-testid=ddl-input]').value") == script)


@pytest.mark.parametrize("script, place, message", [
    (MISSING_COMMA, "Line 4, column 3",
     'unexpected "first_name" in column "id" of table "patients"'),
    (UNBALANCED, "Line 2, column 25", 'CREATE TABLE "encounters" has unbalanced parentheses'),
])
@pytest.mark.parametrize("bring_in", [pasted, chosen_as_file])
def test_a_broken_script_is_refused_with_its_line_and_column(signed_in, tmp_path, bring_in,
                                                             script, place, message):
    area = open_upload(signed_in)
    assert EMPTY in page_text(signed_in)
    if bring_in is pasted:
        pasted(signed_in, area, script)
    else:
        chosen_as_file(signed_in, area, script, tmp_path)
    click_button(signed_in, "Ingest schema")
    assert message in refused_with(signed_in, place)

    # The Bridge kept nothing of it either.
    assert bridge_schema_status(signed_in) == 404
