"""Exports through the host from a hostile Bridge, the program's own child, in the real window:
each answer leaves the program running, and the file is saved as the page would save it or a
clear sentence comes back with nothing written."""

from pathlib import Path

import pytest
from selenium.common.exceptions import TimeoutException

from ui import wait

HOSTILE = Path(__file__).resolve().parents[1] / "fixtures" / "hostile-bridge" / "hostile_bridge.py"
FFFD = "\ufffd"


def peak_memory(pid):
    """The process's peak resident size in bytes (VmHWM)."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) * 1024
    raise AssertionError("no VmHWM")


def bridge_status(app):
    return app.invoke("get_bridge_status")["value"]["type"]


@pytest.fixture
def hostile(launch, profile):
    """A program of its own for each answer, so that one answer's harm does not hide another's."""
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(HOSTILE)})
    try:
        wait(timeout=60, poll=0.2).until(lambda _: bridge_status(app) == "Healthy")
    except TimeoutException:
        pytest.fail(f"the hostile Bridge never became healthy: {bridge_status(app)}")
    yield app
    app.stop()


@pytest.fixture
def downloads(profile):
    folder = profile.home / "Downloads"
    folder.mkdir(exist_ok=True)
    return folder


@pytest.mark.parametrize("job, outcome, saved", [
    ("infinity", {"outcome": "saved"}, "A"),
    ("bytes", {"outcome": "saved"}, f"a{FFFD}{FFFD}b{FFFD}"),
    ("deep", {"outcome": "failed", "message": "The Bridge's answer is nested more than 256 "
                                              "levels deep. Nothing was saved."}, None),
    ("large", {"outcome": "failed", "message": "The Bridge's answer is too large: more than "
                                               "16 MiB besides its files. Nothing was saved."},
     None),
])
def test_a_hostile_answer_leaves_the_program_running(hostile, downloads, job, outcome, saved):
    peak_before = peak_memory(hostile.pid)
    name = f"corvane-population-{job}.csv"
    answer = hostile.invoke("save_bridge_export", {"jobId": job, "format": "csv", "fileName": name})
    assert answer["ok"], answer
    assert answer["value"] == outcome

    files = {entry.name: entry.read_bytes() for entry in downloads.iterdir()}
    assert files == ({name: saved.encode()} if saved is not None else {})
    assert hostile.is_running()
    assert bridge_status(hostile) == "Healthy"
    # The 200 MiB text was never held: the program's peak grew by far less than its size.
    assert peak_memory(hostile.pid) - peak_before < 100 * 1024 * 1024
