"""The front end's own window frame on a display with a window manager: the title bar's window
controls and drag region act on the real window, the command palette and the not-found page
work inside the frame, the compact layout replaces the activity bar, and high contrast stays on
across a restart."""

import contextlib
import http.server
import subprocess
import threading

import pytest
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import harness
import ui
from ui import go_to, wait


@pytest.fixture(scope="module")
def wm_display():
    screen = harness.Display()
    try:
        manager = harness.WindowManager(screen)
    except BaseException:
        screen.stop()
        raise
    yield screen
    manager.stop()
    screen.stop()


@pytest.fixture(scope="module")
def start(program, wm_display, session_bus, logs, module_profile, build_dir):
    started = []

    def launch():
        env = harness.program_env(wm_display, session_bus, module_profile, {
            "ALDREM_AUTOMATION": "1",
            "ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))})
        app = harness.App(program, env, logs / "driver.log")
        started.append(app)
        return app

    yield launch
    for app in started:
        app.stop()


@pytest.fixture(scope="module")
def app(start):
    running = start()
    wait(running).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid=app-shell]"))
    return running


def window_query(app, name):
    answer = app.invoke(f"plugin:window|{name}", {"label": "main"})
    assert answer["ok"], answer
    return answer["value"]


def click(app, test_id):
    app.session.find_element(By.CSS_SELECTOR, f"[data-testid={test_id}]").click()


def test_the_frame_at_its_sizes(app, build_dir):
    app.session.set_window_rect(width=1280, height=800)
    layout = "[data-testid=app-shell]"
    wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, layout)
                    .get_attribute("data-layout") == "workspace")
    assert app.session.find_elements(By.CSS_SELECTOR, "[data-testid=activity-bar]")
    harness.save_screenshot(app, build_dir, "frame-1280x800.png")

    # The window's own minimum width is above the compact threshold: the front end is shown at
    # the compact width in a frame of the page instead.
    app.session.execute_script("""
        document.body.innerHTML = "";
        const frame = document.createElement("iframe");
        frame.src = "/";
        frame.style.cssText = "width:700px;height:780px;border:0";
        document.body.append(frame);""")
    app.session.switch_to.frame(app.session.find_element(By.TAG_NAME, "iframe"))
    try:
        wait(app).until(lambda s: s.find_elements(By.CSS_SELECTOR, layout) and s.find_element(
            By.CSS_SELECTOR, layout).get_attribute("data-layout") == "compact")
        assert not app.session.find_elements(By.CSS_SELECTOR, "[data-testid=activity-bar]")
        click(app, "titlebar-toggle-activity-bar")
        overlay = "[data-testid=app-shell-sidebar-overlay]"
        wait(app).until(lambda s: s.find_elements(By.CSS_SELECTOR, overlay))
        app.session.switch_to.default_content()
        harness.save_screenshot(app, build_dir, "frame-compact.png")
        app.session.switch_to.frame(app.session.find_element(By.TAG_NAME, "iframe"))
        ActionChains(app.session).send_keys(Keys.ESCAPE).perform()
        wait(app).until(lambda s: not s.find_elements(By.CSS_SELECTOR, overlay))
        focused = app.session.execute_script(
            "return document.activeElement.getAttribute('data-testid')")
        assert focused == "titlebar-toggle-activity-bar"
    finally:
        app.session.switch_to.default_content()
        app.session.execute_script("location.reload()")
    wait(app).until(lambda s: s.find_elements(By.CSS_SELECTOR, layout))


def test_the_palette_leads_to_the_generate_page(app):
    ActionChains(app.session).key_down(Keys.CONTROL).send_keys("k").key_up(Keys.CONTROL).perform()
    field = wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, "[role=combobox]"))
    field.send_keys("Generate population")
    field.send_keys(Keys.ENTER)
    wait(app).until(lambda s: s.execute_script("return location.pathname") == "/generate")
    assert not app.session.find_elements(By.CSS_SELECTOR, "[role=listbox][aria-label=Commands]")


def test_an_unknown_route_shows_the_not_found_page_in_the_frame(app, build_dir):
    go_to(app, "/no-such-page")
    wait(app).until(lambda s: "Page not found" in s.execute_script(
        "return document.querySelector('[data-testid=app-shell-main]').innerText"))
    harness.save_screenshot(app, build_dir, "not-found.png")
    go_to(app, "/")


def test_a_drag_on_the_title_bar_moves_the_window(app, wm_display):
    before = window_query(app, "outer_position")
    region = app.session.execute_script("""
        const r = document.querySelector('[data-testid=titlebar-drag-region]')
          .getBoundingClientRect();
        return [Math.round(r.left + 20), Math.round(r.top + r.height / 2)];""")
    x, y = before["x"] + region[0], before["y"] + region[1]
    xdotool = ["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"]
    for step in range(1, 7):
        xdotool += ["sleep", "0.05", "mousemove", str(x + 20 * step), str(y + 10 * step)]
    xdotool += ["sleep", "0.1", "mouseup", "1"]
    subprocess.run(xdotool, env={"DISPLAY": wm_display.name, "PATH": "/usr/bin:/bin"},
                   check=True, timeout=30)
    moved = wait(poll=0.1).until(
        lambda _: (p := window_query(app, "outer_position")) != before and p,
        "the window did not move")
    assert abs(moved["x"] - before["x"] - 120) <= 10 and abs(moved["y"] - before["y"] - 60) <= 10


def test_the_window_controls_act_on_the_window(app):
    window = wait(poll=0.1)
    click(app, "window-control-maximize")
    window.until(lambda _: window_query(app, "is_maximized"), "not maximized")
    click(app, "window-control-maximize")
    window.until(lambda _: not window_query(app, "is_maximized"), "still maximized")
    click(app, "window-control-minimize")
    window.until(lambda _: window_query(app, "is_minimized"), "not minimized")
    window_query(app, "set_focus")
    window.until(lambda _: not window_query(app, "is_minimized"), "still minimized")


def test_high_contrast_stays_on_and_close_stops_the_program(app, start, build_dir):
    go_to(app, "/settings?tab=display")
    toggle = wait(app).until(lambda s: s.find_element(By.CSS_SELECTOR, "[role=switch]"))
    toggle.click()
    contrast = "return document.documentElement.getAttribute('data-contrast')"
    wait(app).until(lambda s: s.execute_script(contrast) == "high")

    bridge = harness.bridge_binary(build_dir)
    children = wait(poll=0.1).until(lambda _: harness.bridge_children(app.pid, bridge),
                                    "no Bridge child to stop")
    # The close button goes through the shell's close: the program ends and stops its Bridge.
    app.session.execute_script(
        "setTimeout(() => document.querySelector('[data-testid=window-control-close]').click(),"
        " 200)")
    assert app.wait_exit(15)
    assert harness.wait_gone(children, 5) == []
    app.stop()

    again = start()
    wait(again).until(lambda s: s.execute_script(contrast) == "high")
    again.stop()


VIOLATIONS_SCRIPT = """
window.__e2eViolations = [];
document.addEventListener("securitypolicyviolation", (e) =>
  window.__e2eViolations.push(e.violatedDirective + " " + e.blockedURI));
"""

# Animations still playing, with how often they repeat ("Infinity" for an endless one).
RUNNING_ANIMATIONS_SCRIPT = """
return document.getAnimations().filter((a) => a.playState === "running").map((a) => {
  const target = a.effect && a.effect.target;
  const what = target ? target.tagName + "." + String(target.className).slice(0, 80) : "?";
  return (a.animationName || "?") + " x" + a.effect.getComputedTiming().iterations + " on " + what;
});
"""

PAGES = [("/generate", "Population Generator"), ("/seed", "Database Seeding"),
         ("/learn", "Learn"), ("/analytics", "Analytics"), ("/analytics/_", "Analytics"),
         ("/settings", "Settings"), ("/sign-in", "Corvane by Aldrem Health")]


def heading(app):
    return app.session.execute_script(
        "return document.querySelector('#main-content h1')?.textContent.trim() ?? null")


def animations_after_settling(app):
    """What still animates once the page waits for nothing (none, on every page)."""
    running = lambda: app.session.execute_script(RUNNING_ANIMATIONS_SCRIPT)  # noqa: E731
    with contextlib.suppress(TimeoutException):
        wait(timeout=15, poll=0.1).until(lambda _: not running())
    return running()


def test_pages_load_and_settle(launch, profile, keyring, build_dir):
    ui.store_session(keyring)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))})
    app.session.execute_script(VIOLATIONS_SCRIPT)
    # The home page with the wizard's step row, once the Bridge answers.
    ui.click_button(app, "New population", timeout=30)
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[aria-current=step]"))
    wait(app, 30).until(lambda s: s.find_elements(By.CSS_SELECTOR, "[data-testid^=library-card-]"))
    assert animations_after_settling(app) == []
    for path, title in PAGES:
        go_to(app, path)
        wait(app, 20).until(lambda s: heading(app) == title)
        assert animations_after_settling(app) == [], path
    # Every script of the build is embedded and allowed (the export worker is not a module of the
    # page; it starts as a worker, checked below).
    scripts = sorted(p.name for p in (build_dir / "frontend-out" / "assets").glob("*.js"))
    chunks = [name for name in scripts if "Worker" not in name]
    workers = [name for name in scripts if "Worker" in name]
    assert len(chunks) > len(PAGES) and workers
    failed = app.session.execute_async_script("""
        const [names, done] = arguments;
        Promise.all(names.map((name) => import("/assets/" + name).then(() => null,
                                                                        (e) => name + ": " + e)))
          .then((answers) => done(answers.filter((a) => a !== null)));
    """, chunks)
    assert failed == []
    assert app.session.execute_script("return window.__e2eViolations") == []
    # A worker takes its policy from its own script's answer: it reaches the Bridge, and a
    # listening loopback address that the policy does not name receives nothing.
    bridge = app.invoke("get_bridge_connection")["value"]["apiBase"] + "/api/health"
    with LoopbackServer("127.0.0.2") as outside:
        for name in workers:
            answers = app.session.execute_async_script(WORKER_FETCHES_SCRIPT, "/assets/" + name,
                                                       [bridge, outside.url + "/files"])
            assert answers == ["answered", "unreachable"], name
        assert outside.requests == []
    app.stop()


# Starts the worker and has it fetch each URL in turn: "answered", "unreachable", or "error" when
# the worker itself fails.
WORKER_FETCHES_SCRIPT = """
const [script, urls, done] = arguments;
const worker = new Worker(script, { type: "module" });
const answers = [];
const next = () => {
  if (answers.length === urls.length) { worker.terminate(); done(answers); return; }
  worker.postMessage({ url: urls[answers.length], limitMs: 10000 });
};
worker.onmessage = (event) => {
  answers.push(event.data.unreachable ? "unreachable" : "answered");
  next();
};
worker.onerror = (event) => { worker.terminate(); done([...answers, "error: " + event.message]); };
next();
"""


class LoopbackServer:
    """An HTTP server on a loopback address that answers every GET with an envelope any page
    may read, and records the paths it was asked for."""

    def __init__(self, host):
        requests = self.requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                body = b'{"success":true,"data":{"files":{}}}'
                self.send_response(200)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer((host, 0), Handler)
        self.url = f"http://{host}:{self.server.server_address[1]}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()
