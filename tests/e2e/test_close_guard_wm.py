"""A close of the window through the window manager (WM_DELETE_WINDOW, as Alt+F4 or the
taskbar send it) on the Bridge the program started itself: during a background run the page is
asked first and keeps the window with its dialog until "Close anyway"; without a run, on a hung
page, on SIGTERM and for automation's close the window closes without asking; a reload during a
run is not held."""

from __future__ import annotations

import ctypes
import json
import os
import signal

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from copilot import close_dialog, panel_text, propose, start_on_own_bridge
from ui import button_with_text, wait

TITLE = "Corvane by Aldrem Health"
RUNNING = "Running in background — you can keep working"


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _x11():
    x11 = harness.libx11()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    return x11


def _windows_named(x11, connection, title: str) -> list[int]:
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(connection, x11.XDefaultRootWindow(connection), ctypes.byref(root),
                          ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
        raise RuntimeError("XQueryTree failed")
    found = []
    for i in range(count.value):
        name = ctypes.c_char_p()
        if x11.XFetchName(connection, children[i], ctypes.byref(name)) and name.value:
            if name.value.decode(errors="replace") == title:
                found.append(children[i])
            x11.XFree(name)
    if children:
        x11.XFree(children)
    return found


def window_manager_close(display: harness.Display, title: str = TITLE) -> None:
    """Sends the window WM_DELETE_WINDOW, as a window manager does for Alt+F4 or its close
    button (the display has no window manager: the toplevel sits right under the root)."""
    x11 = _x11()
    connection = x11.XOpenDisplay(display.name.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display.name}")
    try:
        windows = _windows_named(x11, connection, title)
        assert len(windows) == 1, f"windows titled {title!r}: {windows}"
        event = _XEvent()
        event.client.type = 33  # ClientMessage
        event.client.send_event = 1
        event.client.display = connection
        event.client.window = windows[0]
        event.client.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        if not x11.XSendEvent(connection, windows[0], 0, 0, ctypes.byref(event)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def start_background_run(app) -> None:
    propose(app, "Inspect the connected schema and summarize the tables", 2)
    button_with_text(app, "Run in background").click()
    wait(app).until(lambda s: RUNNING in panel_text(app))


def assert_closed_as_usual(app, build_dir, profile, bridges: list[int]) -> None:
    """The program ended as after its close button: Bridge child stopped, window state saved."""
    assert app.wait_exit(15), "the program is still running"
    assert harness.wait_gone(bridges, 5.0) == [], "the Bridge child outlived the window"
    saved = json.loads(profile.window_state_file.read_text())
    assert saved["main"]["visible"] is True


def click_later(app, element) -> None:
    """Clicks from page script a moment later, so the driver has its answer before the window
    goes away."""
    app.session.execute_script(
        "const b = arguments[0]; setTimeout(() => b.click(), 200); return null;", element)


# Steps slow enough that the run is still going when the window is closed.
SLOW_STEPS = {"ALDREM_STANDIN_AI_STEP_MS": "1500"}


def test_a_window_manager_close_during_a_run_asks_and_keeps_the_window(launch, keyring, build_dir,
                                                                       display, profile):
    app = start_on_own_bridge(launch, keyring, build_dir, profile, SLOW_STEPS)
    try:
        start_background_run(app)
        bridges = harness.bridge_children(app.pid, harness.bridge_binary(build_dir))
        assert bridges

        window_manager_close(display)
        shown = wait(app).until(lambda s: close_dialog(app))
        assert "stops when this window closes" in shown.text
        ui.click_button(app, "Keep Corvane open")
        wait(app).until(lambda s: close_dialog(app) is None)
        assert app.is_running() and harness.top_level_window_titles(display).count(TITLE) == 1
        assert not profile.window_state_file.exists()
        assert RUNNING in panel_text(app)

        window_manager_close(display)
        click_later(app, button_with_text(app, "Close anyway"))
        assert_closed_as_usual(app, build_dir, profile, bridges)
    finally:
        app.stop()


def test_a_title_bar_close_during_a_run_asks_once(launch, keyring, build_dir, profile):
    app = start_on_own_bridge(launch, keyring, build_dir, profile, SLOW_STEPS)
    try:
        start_background_run(app)
        bridges = harness.bridge_children(app.pid, harness.bridge_binary(build_dir))
        app.session.find_element(By.CSS_SELECTOR, "[data-testid=window-control-close]").click()
        click_later(app, button_with_text(app, "Close anyway"))
        # The page's own answer is the only one: no second dialog holds the close.
        assert_closed_as_usual(app, build_dir, profile, bridges)
    finally:
        app.stop()


def test_without_a_run_a_window_manager_close_is_immediate(launch, keyring, build_dir, display,
                                                           profile):
    app = start_on_own_bridge(launch, keyring, build_dir, profile)
    try:
        bridges = harness.bridge_children(app.pid, harness.bridge_binary(build_dir))
        window_manager_close(display)
        assert_closed_as_usual(app, build_dir, profile, bridges)
    finally:
        app.stop()


# A page that stops answering once it is asked: its script runs for a minute from then on.
HANG_WHEN_ASKED = """
addEventListener("beforeunload", () => { const end = Date.now() + 60000; while (Date.now() < end); });
"""


@pytest.mark.parametrize("how", ["SIGTERM", "hung page", "automation"])
def test_a_run_never_holds_a_session_end_a_hung_page_or_automation(how, launch, keyring, build_dir, display,
                                                        profile):
    app = start_on_own_bridge(launch, keyring, build_dir, profile, SLOW_STEPS)
    try:
        start_background_run(app)
        bridges = harness.bridge_children(app.pid, harness.bridge_binary(build_dir))
        if how == "SIGTERM":
            os.kill(app.pid, signal.SIGTERM)
        elif how == "automation":
            app.session.close()
        else:
            app.session.execute_script(HANG_WHEN_ASKED)
            window_manager_close(display)
        assert_closed_as_usual(app, build_dir, profile, bridges)
    finally:
        app.stop()


def test_a_reload_during_a_run_is_not_held(launch, keyring, build_dir, display, profile):
    app = start_on_own_bridge(launch, keyring, build_dir, profile, SLOW_STEPS)
    try:
        start_background_run(app)
        app.session.execute_script("window.__beforeReload = true; location.reload();")
        wait(app, 30).until(lambda s: s.execute_script(
            "return document.readyState === 'complete' && window.__beforeReload === undefined"))
        assert close_dialog(app) is None
        assert app.is_running() and harness.top_level_window_titles(display).count(TITLE) == 1
    finally:
        app.stop()
