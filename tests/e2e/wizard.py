"""The population wizard driven to its export step, for the whole-program tests and benchmarks."""

from __future__ import annotations

import json
import urllib.request

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from ui import by_text, click_button, page_text, wait

STATE = """
const stored = JSON.parse(localStorage.getItem("aldrem:corvane:generation-history") ?? "{}");
return stored.state ?? null;
"""
# A database the stand-in Bridge connects to.
TARGET = "Host=localhost;Database=hospital"


def stored_state(app) -> dict | None:
    """The population store's persisted part: active job, its request and the history."""
    return app.session.execute_script(STATE)


def connect_database(app, target: str) -> None:
    """Opens the wizard and connects the database `target` (which sets the seed target), up to
    its Schema Preview."""
    click_button(app, "New population", timeout=30)
    click_button(app, "Connect Database")
    field = wait(app).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "input[placeholder^='Host=localhost']"))
    field.send_keys(target)
    click_button(app, "Connect")
    wait(app, 30).until(lambda s: "Schema Preview — 2 tables detected" in page_text(app))


def connect_and_generate(app, patients: int) -> None:
    """The wizard on a connected database (which sets the seed target) up to its export step."""
    connect_database(app, TARGET)
    generate_from_schema(app, patients)


def enter_size(app, count: int) -> None:
    """From the Schema step to the Generate step, with `count` entered as the size."""
    click_button(app, "Continue →")
    click_button(app, "Continue →")
    size = wait(app).until(lambda s: s.find_element(
        By.CSS_SELECTOR, "[data-testid=population-size]"))
    size.send_keys(Keys.CONTROL, "a")
    size.send_keys(str(count), Keys.TAB)


def generate_from_schema(app, count: int, timeout: float = 120) -> None:
    """From the Schema step, generates `count` patients up to the export step."""
    enter_size(app, count)
    click_button(app, "Generate")
    wait(app, timeout).until(lambda s: "Export Generated Population" in page_text(app))


def open_generate_step(app, count: int, schema: str = "clinic-demo") -> None:
    """Opens the wizard on the library schema `schema` and enters `count` as the size on its
    Generate step."""
    click_button(app, "New population", timeout=30)
    wait(app).until(lambda s: s.find_elements(
        By.CSS_SELECTOR, f"[data-testid=library-card-{schema}]"))[0].click()
    wait(app).until(lambda s: "Schema Preview —" in page_text(app))
    enter_size(app, count)


def generate_to_export(app, count: int, timeout: float = 120, schema: str = "clinic-demo") -> str:
    """Generates `count` patients of the library schema `schema` through the wizard up to its
    export step; answers the job's identifier."""
    open_generate_step(app, count, schema)
    click_button(app, "Generate")
    wait(app, timeout).until(lambda s: "Export Generated Population" in page_text(app))
    return stored_state(app)["activeJobId"]


def bridge_files(app, job: str, format_: str) -> dict[str, str]:
    """The files the Bridge answers for the job in `format_`, by name."""
    base = app.invoke("get_bridge_connection")["value"]["apiBase"]
    url = f"{base}/api/corvane/generate/{job}/download?format={format_}"
    with urllib.request.urlopen(url, timeout=120) as answer:
        return json.loads(answer.read())["data"]["files"]


def bridge_file_size(app, job: str, format_: str) -> int:
    """The byte size of the one file the Bridge answers for the job in `format_`."""
    files = bridge_files(app, job, format_)
    assert len(files) == 1
    return len(next(iter(files.values())).encode())


def export_outcome(app, timeout: float = 120) -> tuple[bool, str | None]:
    """Waits for the export to end: (whether "Exported" shows, the error shown or None)."""
    return tuple(wait(app, timeout).until(lambda s: s.execute_script("""
        // The export's own line, beside its button (the Bridge banner is an alert too).
        const button = [...document.querySelectorAll("button")]
          .find((b) => /^Export(ing\\.\\.\\.)?$/.test(b.textContent.trim()));
        const alert = button.parentElement.querySelector("[role=alert]");
        const done = button.parentElement.querySelector("[data-testid=export-done]") !== null;
        return done || alert !== null ? [done, alert === null ? null : alert.textContent] : null;
    """)))


def choose_format(app, label: str) -> None:
    # A click through the page: after an export the buttons may sit under the sticky header.
    app.session.execute_script("arguments[0].click()", by_text(app, "button", label)[0])


def history_length(app) -> int:
    return len(stored_state(app)["generationHistory"])
