"""Fixtures of the whole-program tests: the real program in a real window under Xvfb, driven
through WebKitWebDriver. The build folder comes from CORVANE_BUILD_DIR (default: build)."""

from __future__ import annotations

import os
import signal
import sys
from pathlib import Path

import pytest

sys.path.insert(0, str(Path(__file__).parent))
import harness  # noqa: E402
import pg_cluster  # noqa: E402
import population_bridge  # noqa: E402
import ui  # noqa: E402

REPO = Path(__file__).resolve().parents[2]


def _build_folder() -> Path:
    return Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build")).resolve()


@pytest.fixture(scope="session")
def build_dir() -> Path:
    folder = _build_folder()
    if not (folder / "Corvane").is_file():
        pytest.fail(f"no Corvane in {folder}: build it first (CORVANE_BUILD_DIR names the folder)")
    return folder


@pytest.fixture(scope="session")
def program(build_dir) -> Path:
    return build_dir / "Corvane"


@pytest.fixture(scope="session")
def logs(build_dir) -> Path:
    """The driver's and the program's output of the last run: <build>/e2e-logs/driver.log."""
    folder = build_dir / "e2e-logs"
    folder.mkdir(exist_ok=True)
    (folder / "driver.log").write_bytes(b"")
    return folder


def _interrupt(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


@pytest.fixture(scope="session", autouse=True)
def no_process_left_behind():
    harness.become_subreaper()
    # A terminated run still tears its fixtures down (pytest does so on KeyboardInterrupt).
    signal.signal(signal.SIGTERM, _interrupt)
    yield
    # A process that is already on its way out (a Bridge ending with its window) gets time to go.
    strays = harness.wait_gone(harness.stray_processes(), 5.0)
    # Named before they are killed: a killed process has no command line left to read.
    listing = "\n".join(f"  {pid} {harness.command_line(pid)}" for pid in strays)
    harness.kill_pids(strays)
    harness.reap_zombies()
    if strays:
        pytest.fail(f"processes left behind by the tests (now killed):\n{listing}", pytrace=False)


@pytest.fixture(scope="session")
def display():
    screen = harness.Display()
    yield screen
    screen.stop()


@pytest.fixture(scope="session")
def session_bus():
    bus = harness.SessionBus()
    yield bus
    bus.stop()


@pytest.fixture(scope="module")
def keyring(session_bus):
    """A Secret Service (gnome-keyring) of its own on the session bus, for one module."""
    ring = harness.Keyring(session_bus)
    yield ring
    ring.stop()


@pytest.fixture
def profile(tmp_path) -> harness.Profile:
    return harness.Profile.create(tmp_path)


@pytest.fixture(scope="module")
def module_profile(tmp_path_factory) -> harness.Profile:
    return harness.Profile.create(tmp_path_factory.mktemp("module"))


@pytest.fixture(scope="module")
def pg():
    """A private PostgreSQL cluster for one module."""
    cluster = pg_cluster.Cluster()
    yield cluster
    cluster.stop()


@pytest.fixture(scope="module")
def bridge_alone():
    """The stand-in Bridge on its own (no program, no display) for one module."""
    bridge = population_bridge.PopulationBridge(harness.bridge_binary(_build_folder()))
    yield bridge
    bridge.stop()


@pytest.fixture(scope="session")
def launch(program, display, session_bus, logs):
    """Starts the program for a profile; every program started this way is stopped at the end
    of the session at the latest (tests that stop it themselves call `app.stop()`)."""
    started: list[harness.App] = []

    def start(profile: harness.Profile, extra_env: dict[str, str] | None = None,
              args: list[str] = ()) -> harness.App:
        app = harness.App(program, app_env(profile, extra_env), logs / "driver.log", list(args))
        started.append(app)
        return app

    def app_env(profile: harness.Profile, extra_env: dict[str, str] | None = None) -> dict:
        # No Bridge is started by these tests: the executable it would look for does not exist.
        env = {"ALDREM_AUTOMATION": "1",
               "ALDREM_BRIDGE_BIN": str(profile.root / "no-bridge" / "Aldrem.Bridge")}
        env.update(extra_env or {})
        return harness.program_env(display, session_bus, profile, env)

    start.env = app_env
    yield start
    for app in started:
        app.stop()


@pytest.fixture(scope="module")
def app(launch, module_profile):
    """One program start shared by the tests of a module."""
    program_run = launch(module_profile)
    yield program_run
    program_run.stop()


@pytest.fixture(scope="module")
def signed_in(launch, module_profile, keyring, build_dir):
    """The program with the stand-in Bridge as its child and a stored, unexpired session."""
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    app = launch(module_profile, {"ALDREM_BRIDGE_BIN": str(binary)})
    yield app
    app.stop()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A failing test's window as <build>/e2e-logs/<test>.png, with the page's text beside it;
    the report says whether the program is still running and ends with its last output."""
    outcome = yield
    report = outcome.get_result()
    if report.when not in ("setup", "call") or not report.failed:
        return
    folder = Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build")).resolve() / "e2e-logs"
    apps = [value for value in item.funcargs.values() if isinstance(value, harness.App)]
    if apps:
        # Whether the program is still there, and its last words (its output goes to the log).
        states = ", ".join(f"{app.pid} {'running' if app.is_running() else 'gone'}"
                           for app in apps)
        log = folder / "driver.log"
        tail = log.read_text(errors="replace").splitlines()[-15:] if log.is_file() else []
        report.sections.append(("program", "\n".join([f"program: {states}", *tail])))
    running = [app for app in apps if app.is_running()]
    if report.when != "call" or not running:
        return
    folder.mkdir(exist_ok=True)
    try:
        session = running[0].session
        session.get_screenshot_as_file(str(folder / f"{item.name}.png"))
        (folder / f"{item.name}.txt").write_text(
            session.execute_script("return document.body.innerText"))
    except Exception:  # noqa: BLE001 - the report must not fail over its attachment
        pass
