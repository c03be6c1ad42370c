"""How the program ends when told to from outside: SIGTERM and SIGINT take the path of closing
the window (the Bridge child stopped, the window state saved, exit status 0); even SIGKILL
leaves no Bridge child behind."""

import contextlib
import json
import os
import signal
import subprocess

import pytest
from selenium.common.exceptions import TimeoutException

import harness
from ui import wait

CASES = [
    # the signal, and whether the program ends as when its window is closed
    pytest.param(signal.SIGTERM, True, id="SIGTERM"),
    pytest.param(signal.SIGINT, True, id="SIGINT"),
    pytest.param(signal.SIGKILL, False, id="SIGKILL"),
]


def reap(pids):
    """Collects those of `pids` that ended as orphans re-parented to us."""
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def wait_for_healthy_child(process, binary, log, timeout=30.0):
    """The program's Bridge children once the Bridge has answered a health probe; none when
    the program ends first or `timeout` seconds pass."""

    def healthy(_):
        if process.poll() is not None:
            return "ended"
        children = harness.bridge_children(process.pid, binary)
        answered = log.exists() and "GET /api/health" in log.read_text(errors="replace")
        return children if children and answered else None

    with contextlib.suppress(TimeoutException):
        found = wait(timeout=timeout, poll=0.1).until(healthy)
        return [] if found == "ended" else found
    return []


@pytest.mark.parametrize("sig, closes", CASES)
def test_a_signal_to_the_program_leaves_no_bridge_behind(sig, closes, program, build_dir, display,
                                                         session_bus, profile, logs):
    binary = harness.bridge_binary(build_dir)
    env = harness.program_env(display, session_bus, profile, {"ALDREM_BRIDGE_BIN": str(binary)})
    bridge_log = profile.home / ".aldrem" / "logs" / "bridge.log"
    with open(logs / "lifetime.log", "ab") as output:
        process = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL,
                                   stdout=output, stderr=subprocess.STDOUT)
    children, helpers = [], []
    try:
        children = wait_for_healthy_child(process, binary, bridge_log)
        assert children, "the program's Bridge child did not answer"
        assert not profile.window_state_file.exists()
        helpers = [pid for pid in harness.descendants(process.pid) if pid not in children]
        process.send_signal(sig)
        code = process.wait(15)
    finally:
        harness.stop_popen(process)
        left = harness.wait_gone(children, 1.0)
        # The web view's processes of a killed program end once they find it gone.
        harness.kill_pids(left + harness.wait_gone(helpers, 10.0))
        reap(children + helpers)

    assert left == [], "the Bridge child outlived the program"
    if closes:
        assert code == 0
        saved = json.loads(profile.window_state_file.read_text())
        assert saved["main"]["visible"] is True
    else:
        assert code == -signal.SIGKILL
