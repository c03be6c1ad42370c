"""The export saved by the host itself: the page asks with one command, the host streams the
Bridge's answer into the download folder, and the file holds exactly the Bridge's text. A program
killed during an export leaves a part, which its next start removes; a window closed during one
leaves none."""

import contextlib
import os
import signal
from pathlib import Path

import harness
from copilot import program_on_a_service_bridge
from ui import click_button, store_session, wait
from wizard import bridge_files, choose_format, export_outcome, generate_to_export, history_length

PATIENTS = 2_000
# A FHIR export large enough that its part stays in the folder for a while.
LARGE = 20_000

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


def export_parts(folder: Path) -> list[str]:
    """The hidden partial files of exports in `folder`."""
    return sorted(path.name for path in folder.glob(".corvane-export-*"))


def wait_for_part(folder: Path) -> None:
    """Until an export's part shows in `folder`; it lives while the Bridge sends the file."""
    wait(timeout=120, poll=0.002).until(lambda _: export_parts(folder),
                                        "no partial file showed during the export")


def test_a_part_left_by_a_killed_program_goes_at_its_next_start(launch, profile, keyring,
                                                                 build_dir):
    store_session(keyring)
    env = {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))}
    downloads = profile.home / "Downloads"
    app = launch(profile, env)
    generate_to_export(app, LARGE)
    choose_format(app, "FHIR Bundle")
    click_button(app, "Export")
    wait_for_part(downloads)
    helpers = harness.descendants(app.pid)
    os.kill(app.pid, signal.SIGKILL)
    app.stop()
    # The web view's processes and the Bridge end once they find the program gone.
    harness.kill_pids(harness.wait_gone(helpers, 10.0))
    for pid in helpers:
        with contextlib.suppress(ChildProcessError):
            os.waitpid(pid, os.WNOHANG)
    assert export_parts(downloads), "the killed program left no part to remove"

    again = launch(profile, env)
    wait(timeout=30).until(lambda _: not export_parts(downloads),
                           f"the start left {export_parts(downloads)}")
    assert [path.name for path in downloads.iterdir()] == []
    again.stop()


def test_a_window_closed_during_an_export_from_a_service_bridge_leaves_no_part(
        launch, keyring, build_dir, tmp_path):
    with program_on_a_service_bridge(launch, keyring, build_dir, tmp_path, {}) as run:
        downloads = run.profile.home / "Downloads"
        generate_to_export(run.app, LARGE)
        choose_format(run.app, "FHIR Bundle")
        click_button(run.app, "Export")
        wait_for_part(downloads)
        # The Bridge falls silent in the middle of its answer: the export cannot end by itself.
        os.kill(run.bridge.process.pid, signal.SIGSTOP)
        try:
            assert export_parts(downloads), "the export ended before the Bridge fell silent"
            run.app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
            assert run.app.wait_exit(30), "the program did not end after its window closed"
        finally:
            os.kill(run.bridge.process.pid, signal.SIGCONT)
        assert export_parts(downloads) == []
