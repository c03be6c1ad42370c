"""The export saved by the host itself: the page asks with one command, the host streams the
Bridge's answer into the download folder, and the file holds exactly the Bridge's text."""

from ui import click_button
from wizard import bridge_files, choose_format, export_outcome, generate_to_export, history_length

PATIENTS = 2_000

# Notes every download the engine reports from now on: a file the engine carried.
RECORD_DOWNLOADS = """
window.__downloads = [];
window.__SHELL__.event.listen("download-ended", ({ payload }) => window.__downloads.push(payload));
"""


def test_the_host_saves_the_bridges_text_as_it_is(signed_in, module_profile):
    job = generate_to_export(signed_in, PATIENTS)
    (text,) = bridge_files(signed_in, job, "fhir").values()
    downloads = module_profile.home / "Downloads"
    before = set(downloads.iterdir()) if downloads.is_dir() else set()

    signed_in.session.execute_script(RECORD_DOWNLOADS)
    choose_format(signed_in, "FHIR Bundle")
    click_button(signed_in, "Export")
    assert export_outcome(signed_in) == (True, None)

    assert signed_in.session.execute_script("return window.__downloads") == []
    added = set(downloads.iterdir()) - before
    assert [path.name for path in added] == [f"corvane-population-{job}.json"]
    assert added.pop().read_bytes() == text.encode()
    assert history_length(signed_in) == 1
