"""A second launch while the program runs hands its arguments over and leaves at once."""

import subprocess

import pytest

import harness

TITLE = "Corvane by Aldrem Health"


@pytest.mark.parametrize("args", [
    [],
    [b"--foo", b"%%%", b"\xff\xfe not utf-8", b""],
], ids=["no arguments", "junk arguments"])
def test_second_launch_hands_over_and_exits(app, program, display, args):
    assert harness.top_level_window_titles(display).count(TITLE) == 1
    second = subprocess.run([bytes(program), *args], env=app.env, stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=20)
    assert second.returncode == 0, second.stderr.decode(errors="replace")
    assert harness.top_level_window_titles(display).count(TITLE) == 1
    # The first instance is the same process and still answers its page.
    assert app.is_running()
    assert app.invoke("get_bridge_status")["value"]["type"] == "Failed"
    assert app.session.window_handles == [app.session.current_window_handle]
