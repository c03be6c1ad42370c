"""The export step against the stand-in Bridge: "Exported" shows only once the file is complete in
the download folder, and a download that fails (an unwritable download folder) shows an error and
records nothing."""

from ui import click_button
from wizard import (
    bridge_file_size, choose_format, export_outcome, generate_to_export, history_length,
)

# Large enough that writing the file takes a noticeable while after the Bridge has answered.
PATIENTS = 20_000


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
