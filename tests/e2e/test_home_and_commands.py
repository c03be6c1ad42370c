"""One program start: the embedded home page and the command channel as page script sees it."""

import json
import re

import pytest

from ui import wait


def wait_for_heading(app):
    # Read in the page: the heading may be replaced while the page settles.
    return wait(app, 15).until(lambda s: s.execute_script(
        "const h = document.querySelector('#root h1'); return h && h.textContent"))


def test_home_page_is_served_from_the_embedded_assets(app, build_dir):
    assert app.session.current_url.startswith("corvane://localhost/")
    # Signed out (no Secret Service on this bus): the home page is the sign-in screen.
    assert wait_for_heading(app) == "Corvane by Aldrem Health"
    assert app.session.title == "Corvane by Aldrem Health"
    # The page's own script ran from the custom scheme, not from a file or a server.
    scripts = app.session.execute_script(
        "return [...document.scripts].map((s) => s.src).filter(Boolean)")
    assert scripts and all(src.startswith("corvane://localhost/") for src in scripts)

    shots = build_dir / "screenshots"
    shots.mkdir(exist_ok=True)
    assert app.session.get_screenshot_as_file(str(shots / "home.png"))


def test_a_start_that_fails_before_the_child_is_the_failed_status(app, module_profile):
    # The Bridge executable of these runs does not exist: the start fails before the spawn, and
    # its reason is the status while the connection names the chosen loopback port.
    status = app.invoke("get_bridge_status")
    connection = app.invoke("get_bridge_connection")
    missing = module_profile.root / "no-bridge" / "Aldrem.Bridge"
    message = f"ALDREM_BRIDGE_BIN is set to '{missing}' but the file does not exist"
    assert status["ok"] and status["value"] == {"type": "Failed", "message": message}, status
    assert status["text"] == json.dumps(status["value"], separators=(",", ":"))
    # Key order is part of the answer: `mode` first.
    assert connection["ok"], connection
    assert re.fullmatch(r'\{"mode":"sidecar","apiBase":"http://127\.0\.0\.1:\d+"\}', connection["text"])


def test_inline_script_without_a_listed_hash_is_refused(app):
    ran = app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        let violated = false;
        document.addEventListener("securitypolicyviolation", () => { violated = true; });
        const script = document.createElement("script");
        script.textContent = "window.__injected = 1;";
        document.body.appendChild(script);
        setTimeout(() => done({ ran: window.__injected === 1, violated }), 200);
    """)
    assert ran == {"ran": False, "violated": True}


@pytest.mark.parametrize("command", ["no_such_command", "Get_session", "get_bridge_status "])
def test_unknown_commands_are_refused(app, command):
    assert app.invoke(command) == {"ok": False, "error": f"Command {command} not found"}


@pytest.mark.parametrize("command, args", [
    ("plugin:window|set_title", {"label": "main", "value": "hijacked"}),
    ("plugin:window|set_size", {"label": "main", "value": {"Logical": {"width": 300, "height": 200}}}),
    ("plugin:window-state|save_window_state", {"flags": 63}),
    ("plugin:os|hostname", {}),
])
def test_commands_without_a_grant_are_refused_and_do_not_run(app, command, args):
    before = app.session.get_window_rect()
    answer = app.invoke(command, args)
    assert answer["ok"] is False and command in answer["error"], answer
    assert app.invoke("plugin:window|title", {"label": "main"})["value"] == "Corvane by Aldrem Health"
    assert app.session.get_window_rect() == before


@pytest.mark.parametrize("command", ["plugin:window|is_maximized", "plugin:window|is_resizable"])
def test_granted_window_queries_answer_booleans(app, command):
    answer = app.invoke(command, {"label": "main"})
    assert answer["ok"], answer
    assert isinstance(answer["value"], bool)


def test_window_query_reports_the_real_window(app):
    rect = app.session.get_window_rect()
    size = app.invoke("plugin:window|outer_size", {"label": "main"})
    assert size["ok"], size
    assert (size["value"]["width"], size["value"]["height"]) == (rect["width"], rect["height"])
    assert app.invoke("plugin:window|is_maximized", {"label": "main"})["value"] is False
    assert json.loads(size["text"]).keys() == {"width", "height"}
