"""The host's start: a locked keyring never holds the first paint, the window says that it waits
for its prompt, a keyring that fails ends the wait, and a sign-in after the keyring failed reaches
the Secret Service that replaced it; the first start's window fits a small screen."""

import signal
import subprocess
from pathlib import Path

import pytest
from selenium.webdriver.common.by import By

import harness
import ui
from sign_in import KEY, register_desktop, services_env, start_services, stop_services
PROMPTER = Path("/usr/libexec/gcr-prompter")
CHECKING = "Checking your session…"
KEYRING_WAITS = "Your keyring is locked."
SIGN_IN = "Sign in with Aldrem"


class LockedKeyring(harness.Keyring):
    """gnome-keyring whose login collection holds the program's session but is locked, as in a
    desktop session that did not unlock it at login. Its unlock prompts go to the desktop's
    prompter on `display`, where nobody answers them."""

    def __init__(self, bus: harness.SessionBus, display: harness.Display):
        super().__init__(bus)
        self.prompter = None
        try:
            ui.store_session(self)
            harness.stop_popen(self.process)
            self.process = self._daemon(unlock=False)
            self.prompter = subprocess.Popen(
                [str(PROMPTER)], env={**self.env, "DISPLAY": display.name, "NO_AT_BRIDGE": "1"},
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                preexec_fn=harness._die_with_parent)
            self._await(lambda: self._owned("org.freedesktop.secrets")
                        and self._owned("org.gnome.keyring.SystemPrompter"))
        except BaseException:
            self.stop()
            raise

    def _daemon(self, unlock: bool) -> subprocess.Popen:
        command = ["gnome-keyring-daemon", "--foreground", "--components=secrets"]
        process = subprocess.Popen(
            command + (["--unlock"] if unlock else []), env=self.env,
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=harness._die_with_parent)
        process.stdin.write(b"e2e-keyring" if unlock else b"")
        process.stdin.close()
        return process

    def _owned(self, name: str) -> bool:
        probe = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return "boolean true" in probe.stdout

    def _await(self, condition, timeout: float = 15) -> None:
        ui.wait(timeout=timeout, poll=0.05).until(
            lambda _: condition(), "the keyring did not reach the state the test needs")

    def fail(self) -> None:
        """The Secret Service dies with the unlock prompt still open."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(timeout=10)
        self._await(lambda: not self._owned("org.freedesktop.secrets"))

    def start_again_unlocked(self) -> None:
        """The desktop starts the Secret Service again, and the user unlocks it."""
        self.process = self._daemon(unlock=True)
        self._await(self._answers)

    def stop(self) -> None:
        if self.prompter is not None:
            harness.stop_popen(self.prompter)
        super().stop()


@pytest.fixture
def services(build_dir):
    pair = start_services(build_dir, KEY)
    yield pair
    stop_services(pair)


@pytest.fixture
def locked_start(launch, profile, program, display, services):
    """The program signed in earlier, started on a bus of its own whose keyring is locked. The
    program goes before its bus: it ends with its session bus."""
    register_desktop(profile, program)
    bus = harness.SessionBus()
    ring = app = None
    try:
        ring = LockedKeyring(bus, display)
        env = {**services_env(services, profile), "DBUS_SESSION_BUS_ADDRESS": bus.address}
        app = launch(profile, env)
        yield app, ring
    finally:
        if app is not None:
            app.stop()
        if ring is not None:
            ring.stop()
        bus.stop()


def sign_in_outcome(app):
    """"signed in" once there is a session, else the sign-in screen's error line, if any."""
    answer = app.invoke("get_session")
    if answer["ok"] and answer["value"] is not None:
        return "signed in"
    return next((e.text for e in app.session.find_elements(
        By.CSS_SELECTOR, "[role=alert]:not([data-testid=bridge-error-banner])") if e.text), None)


def test_a_locked_keyring_never_holds_the_first_paint_and_a_later_sign_in_works(locked_start):
    app, ring = locked_start
    # The page paints while the stored session is read, and the window answers meanwhile.
    ui.wait(app, 20).until(lambda s: CHECKING in ui.page_text(app))
    assert app.invoke("get_bridge_status")["ok"]
    assert CHECKING in ui.page_text(app), "the session read did not wait on the prompt"
    # Under the text, the window says that the keyring waits for its unlock prompt.
    ui.wait(app, 20).until(lambda s: KEYRING_WAITS in ui.page_text(app))

    # The keyring fails with its prompt open. The read ends as the keyring leaves the bus, long
    # before its deadline (60 s), and the signed-out screen shows.
    ring.fail()
    ui.wait(app, 45).until(lambda s: ui.by_text(app, "button", SIGN_IN))

    # Started again and unlocked, the keyring takes the next sign-in.
    ring.start_again_unlocked()
    ui.click_button(app, SIGN_IN)
    # The record the sign-in stored replaces the one stored before the keyring failed, and the
    # callback's second launch has handed over and left.
    redeemed = lambda: (ring.token_record() or {}).get("refresh_token") not in (None, "e2e-refresh")
    ui.wait(app, 30).until(lambda s: redeemed() and not callback_launches())
    assert sign_in_outcome(app) == "signed in"
    assert ring.token_record()["provider"] == "relay"
    assert app.invoke("sign_out")["ok"]


def callback_launches() -> list[int]:
    """Live processes started for the sign-in's callback URL."""
    return [int(entry.name) for entry in Path("/proc").iterdir() if entry.name.isdigit()
            and "auth/callback" in harness.command_line(int(entry.name))]


@pytest.mark.parametrize("screen, opening", [
    ((1152, 768), (1152, 768)),
    # Below the minimum size (1024 by 700) the window takes the screen.
    ((800, 600), (800, 600)),
])
def test_the_first_start_fits_the_window_to_a_small_screen(launch, profile, screen, opening):
    small = harness.Display(*screen)
    app = None
    try:
        app = launch(profile, {"DISPLAY": small.name})
        ui.wait(app).until(lambda s: s.find_elements(By.CSS_SELECTOR,
                                                     "[data-testid=window-controls]"))
        rect = app.session.get_window_rect()
        assert (rect["width"], rect["height"]) == opening
        controls = app.session.find_element(By.CSS_SELECTOR, "[data-testid=window-controls]")
        assert rect["x"] + controls.rect["x"] + controls.rect["width"] <= screen[0]
    finally:
        if app is not None:
            app.stop()
        small.stop()


def test_the_start_removes_what_cut_short_writes_left_and_nothing_else(launch, profile):
    folder = profile.app_folder
    leftovers = [".aldrem-layout.json.W9FU03", "..window-state.json.Q7xk2P"]
    others = [".aldrem-layout.json.W9FU0", "notes.json.W9FU03", ".notes.txt"]
    for name in leftovers + others:
        (folder / name).write_text("{")
    app = launch(profile)
    ui.wait(app).until(lambda s: not any((folder / name).exists() for name in leftovers))
    assert all((folder / name).exists() for name in others)
    assert profile.store_file.exists()
    app.stop()
