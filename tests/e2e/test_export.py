"""The export step against the stand-in Bridge: "Exported" shows only once the file is complete in
the download folder, and a download that fails (an unwritable download folder) shows an error and
records nothing."""

import json
import urllib.request

from ui import by_text, click_button, wait
from wizard import generate_to_export, stored_state

# Large enough that writing the file takes a noticeable while after the Bridge has answered.
PATIENTS = 20_000


def bridge_file_size(app, job: str, format_: str) -> int:
    """The byte size of the one file the Bridge answers for the job in `format_`."""
    base = app.invoke("get_bridge_connection")["value"]["apiBase"]
    url = f"{base}/api/corvane/generate/{job}/download?format={format_}"
    with urllib.request.urlopen(url, timeout=120) as answer:
        files = json.loads(answer.read())["data"]["files"]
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


def test_exported_shows_only_once_the_file_is_complete(signed_in, module_profile):
    job = generate_to_export(signed_in, PATIENTS)
    size = bridge_file_size(signed_in, job, "fhir")
    saved = module_profile.home / "Downloads" / f"corvane-population-{job}.json"

    choose_format(signed_in, "FHIR Bundle")
    click_button(signed_in, "Export")
    done, error = export_outcome(signed_in)
    # Checked at once: when "Exported" shows, the whole file is there.
    assert saved.is_file() and saved.stat().st_size == size
    assert (done, error) == (True, None)
    assert not list(saved.parent.glob("*.wkdownload"))
    assert history_length(signed_in) == 1


def test_a_failed_download_shows_an_error_not_success(signed_in, module_profile):
    downloads = module_profile.home / "Downloads"
    kept = downloads.with_name("Downloads.kept")
    choose_format(signed_in, "SQL INSERT")
    # A file where the download folder should be: nothing can be saved there, not even by root.
    downloads.mkdir(exist_ok=True)
    downloads.rename(kept)
    downloads.write_text("not a folder")
    try:
        click_button(signed_in, "Export")
        done, error = export_outcome(signed_in)
    finally:
        downloads.unlink()
        kept.rename(downloads)
    assert not done
    assert error is not None and error.startswith("Could not save corvane-population-")
    assert history_length(signed_in) == 1
