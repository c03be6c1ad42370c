"""The Bridge as the program supervises it: the stand-in Bridge started as the program's child,
reached by the page, restarted on request and stopped when the window closes."""

import contextlib
import os
import signal

import pytest
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By

import harness
from ui import bridge_banner, bridge_indicator, wait


def wait_status(app, wanted, timeout=20.0):
    """The Bridge status once it is `wanted`, or the last one seen after `timeout` seconds."""
    seen = []

    def reached(_):
        seen[:] = [app.invoke("get_bridge_status")["value"]]
        return seen[0]["type"] == wanted

    with contextlib.suppress(TimeoutException):
        wait(timeout=timeout).until(reached)
    return seen[0]


def bridge_children(app):
    return harness.bridge_children(app.pid, app.bridge_binary)


@pytest.fixture(scope="module")
def bridge_app(launch, module_profile, build_dir):
    binary = harness.bridge_binary(build_dir)
    app = launch(module_profile, {"ALDREM_BRIDGE_BIN": str(binary)})
    app.bridge_binary = binary
    yield app
    app.stop()


def test_the_child_becomes_healthy_and_the_page_reaches_it(bridge_app, module_profile):
    assert wait_status(bridge_app, "Healthy") == {"type": "Healthy"}
    connection = bridge_app.invoke("get_bridge_connection")["value"]
    assert connection["mode"] == "sidecar"
    assert len(bridge_children(bridge_app)) == 1
    # The page's fetch passes the content security policy and the Bridge's CORS check.
    health = bridge_app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(arguments[0] + "/api/health").then((r) => r.json()).then(done, (e) => done(String(e)));
    """, connection["apiBase"])
    assert health["success"] is True and health["data"]["status"] == "ok"
    log = module_profile.home / ".aldrem" / "logs" / "bridge.log"
    assert "GET /api/health" in log.read_text()


def test_retry_starts_a_new_child(bridge_app):
    before = bridge_children(bridge_app)
    answer = bridge_app.session.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.__SHELL__.core.invoke('retry_bridge').then((v) => done({ ok: true, v }),"
        " (e) => done({ ok: false, e }))")
    assert answer == {"ok": True, "v": None}
    assert bridge_app.invoke("get_bridge_status")["value"] == {"type": "Healthy"}
    after = bridge_children(bridge_app)
    assert len(after) == 1 and after != before
    assert harness.wait_gone(before, 5) == []


def test_the_status_bar_shows_whether_the_bridge_answers(bridge_app):
    waiting = wait(bridge_app)
    waiting.until(lambda s: bridge_indicator(bridge_app) == "online")
    assert bridge_banner(bridge_app) is None

    for pid in bridge_children(bridge_app):
        os.kill(pid, signal.SIGKILL)
    waiting.until(lambda s: bridge_indicator(bridge_app) == "offline")
    assert bridge_banner(bridge_app) == "offline"

    assert bridge_app.invoke("retry_bridge")["ok"]
    waiting.until(lambda s: bridge_indicator(bridge_app) == "online"
                  and bridge_banner(bridge_app) is None)


def test_the_banner_retry_restarts_a_killed_bridge_and_names_its_port(bridge_app):
    waiting = wait(bridge_app, 40)
    waiting.until(lambda s: bridge_indicator(bridge_app) == "online")
    before = bridge_children(bridge_app)
    for pid in before:
        os.kill(pid, signal.SIGKILL)
    waiting.until(lambda s: bridge_banner(bridge_app) == "offline")
    port = bridge_app.invoke("get_bridge_connection")["value"]["apiBase"].rsplit(":", 1)[1]
    message = bridge_app.session.find_element(
        By.CSS_SELECTOR, "[data-testid=bridge-error-banner-message] code")
    assert message.text == f"http://localhost:{port}"

    bridge_app.session.find_element(
        By.XPATH, "//*[@data-testid='bridge-error-banner']//button[normalize-space()='Retry']"
    ).click()
    waiting.until(lambda s: bridge_indicator(bridge_app) == "online"
                  and bridge_banner(bridge_app) is None)
    after = bridge_children(bridge_app)
    assert len(after) == 1 and after != before


def test_closing_the_window_stops_the_child(bridge_app):
    children = bridge_children(bridge_app)
    assert children
    bridge_app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    assert bridge_app.wait_exit(15)
    assert harness.wait_gone(children, 5) == []
