"""Process plumbing for the whole-program tests and the benchmark.

A private X display (Xvfb), a private session bus, a fresh profile, WebKitWebDriver on a free
loopback port and the program under it. Whatever is started here is stopped here; the test
process is made a child subreaper so that nothing the program spawns can escape.
"""

from __future__ import annotations

import atexit
import contextlib
import ctypes
import json
import os
import shutil
import signal
import socket
import sqlite3
import subprocess
import tempfile
import urllib.request
from dataclasses import dataclass
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.webkitgtk.options import Options
from urllib3.exceptions import ReadTimeoutError

from ui import wait

APP_ID = "com.aldremhq.corvane"
WEBKIT_LIBEXEC = next(Path("/usr/lib").glob("*/webkit2gtk-4.1"), Path("/usr/lib/webkit2gtk-4.1"))
MINIBROWSER = WEBKIT_LIBEXEC / "MiniBrowser"
DRIVER = Path("/usr/bin/WebKitWebDriver")

# What the program inherits from the harness, whatever the calling shell has.
_DROPPED_ENV = ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
                "WEBKIT_INSPECTOR_SERVER", "XDG_RUNTIME_DIR", "SESSION_MANAGER")


def become_subreaper() -> None:
    """Orphans of anything we start are re-parented to us, so `stray_processes` sees them."""
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _die_with_parent() -> None:
    """Run in the child before exec: it gets SIGTERM when the harness dies, however it dies."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None).prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _parent_of(pid: int) -> int | None:
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return int(stat.rsplit(")", 1)[1].split()[1])


def _is_running(pid: int) -> bool:
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return False
    return stat.rsplit(")", 1)[1].split()[0] not in ("Z", "X")


def descendants(pid: int) -> list[int]:
    """Every live process below `pid`, parents before children."""
    children: dict[int, list[int]] = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            parent = _parent_of(int(entry.name))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry.name))
    found, queue = [], list(children.get(pid, []))
    while queue:
        child = queue.pop(0)
        if _is_running(child):
            found.append(child)
        queue.extend(children.get(child, []))
    return found


def command_line(pid: int) -> str:
    try:
        raw = Path(f"/proc/{pid}/cmdline").read_bytes()
    except OSError:
        return "?"
    return raw.replace(b"\0", b" ").decode(errors="replace").strip()


def wait_gone(pids: list[int], timeout: float) -> list[int]:
    """Those of `pids` still running after `timeout` seconds at most."""
    with contextlib.suppress(TimeoutException):
        wait(timeout=timeout, poll=0.05).until(lambda _: not any(map(_is_running, pids)))
    return [pid for pid in pids if _is_running(pid)]


def kill_pids(pids: list[int], grace: float = 3.0) -> None:
    """SIGTERM, then SIGKILL whatever is still there after `grace` seconds."""
    for sig, patience in ((signal.SIGTERM, grace), (signal.SIGKILL, 2.0)):
        for pid in pids:
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        pids = wait_gone(pids, patience)
        if not pids:
            return


def bridge_binary(build_dir: Path) -> Path:
    """The stand-in Bridge that the build puts beside the program."""
    return build_dir / "resources" / "bridge" / "Aldrem.Bridge"


def bridge_children(pid: int, binary: Path | str) -> list[int]:
    """The processes below `pid` that run `binary`."""
    return [child for child in descendants(pid) if command_line(child).startswith(str(binary))]


def stray_processes() -> list[int]:
    return descendants(os.getpid())


def reap_zombies() -> None:
    """Collects exited orphans that were re-parented to us (only call when no Popen is pending)."""
    try:
        while os.waitpid(-1, os.WNOHANG)[0] > 0:
            pass
    except ChildProcessError:
        pass


def stop_popen(process: subprocess.Popen, grace: float = 3.0) -> None:
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def _read_line_from_fd(fd: int, timeout: float) -> str:
    """What `fd` gives up to its first line's end (or its end), within `timeout` seconds."""
    os.set_blocking(fd, False)
    data = bytearray()

    def line_read(_) -> bool:
        try:
            while chunk := os.read(fd, 4096):
                data.extend(chunk)
                if b"\n" in chunk:
                    return True
            return True  # the end of the input
        except BlockingIOError:
            return False

    with contextlib.suppress(TimeoutException):
        wait(timeout=timeout, poll=0.02).until(line_read)
    return data.decode().strip()


def _came_up(process: subprocess.Popen, ready, timeout: float) -> bool:
    """Whether `ready()` holds within `timeout` seconds, before `process` ends."""
    def state(_):
        if ready():
            return "up"
        return "ended" if process.poll() is not None else None

    try:
        return wait(timeout=timeout, poll=0.05).until(state) == "up"
    except TimeoutException:
        return False


class Display:
    """Xvfb on a display number of its own choosing (-displayfd)."""

    def __init__(self, width: int = 1600, height: int = 1000):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        os.close(write_end)
        number = _read_line_from_fd(read_end, 15)
        os.close(read_end)
        if not number.isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not report a display number")
        self.name = ":" + number

    def stop(self) -> None:
        stop_popen(self.process)


class WindowManager:
    """openbox on `display`: minimizing, maximizing and moving need a window manager."""

    def __init__(self, display: Display):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display.name,
               "HOME": tempfile.gettempdir()}
        self.process = subprocess.Popen(
            ["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        if not _came_up(self.process, lambda: self._running(env), 15):
            self.stop()
            raise RuntimeError("openbox did not take over the display")

    @staticmethod
    def _running(env: dict[str, str]) -> bool:
        probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                               capture_output=True, text=True, timeout=10)
        return "window id" in probe.stdout

    def stop(self) -> None:
        stop_popen(self.process)


_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={folder}</listen>
  <servicedir>{folder}/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionBus:
    """A private session bus. Its service folder is empty, so nothing is activated on it
    (no accessibility bus, no keyring): every process on it was started by us."""

    def __init__(self):
        self._folder = tempfile.TemporaryDirectory(prefix="corvane-bus-")
        folder = Path(self._folder.name)
        (folder / "services").mkdir()
        (folder / "bus.conf").write_text(_BUS_CONFIG.format(folder=folder))
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["dbus-daemon", f"--config-file={folder / 'bus.conf'}", "--nofork",
             f"--print-address={write_end}"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        os.close(write_end)
        self.address = _read_line_from_fd(read_end, 15)
        os.close(read_end)
        if not self.address.startswith("unix:"):
            self.stop()
            raise RuntimeError("dbus-daemon did not report an address")

    def stop(self) -> None:
        stop_popen(self.process)
        self._folder.cleanup()


class Keyring:
    """gnome-keyring's Secret Service on `bus`, its files in a folder of its own."""

    def __init__(self, bus: SessionBus):
        self._folder = tempfile.TemporaryDirectory(prefix="corvane-keyring-")
        folder = Path(self._folder.name)
        (folder / "data").mkdir()
        (folder / "run").mkdir(mode=0o700)
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(folder),
                    "XDG_DATA_HOME": str(folder / "data"), "XDG_RUNTIME_DIR": str(folder / "run"),
                    "DBUS_SESSION_BUS_ADDRESS": bus.address}
        self.process = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        # The login collection's password; an empty one would need a prompt.
        self.process.stdin.write(b"e2e-keyring")
        self.process.stdin.close()
        if not _came_up(self.process, self._answers, 15):
            self.stop()
            raise RuntimeError("gnome-keyring-daemon did not come up on the private bus")

    def _answers(self) -> bool:
        probe = subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.freedesktop.secrets"],
            env=self.env, capture_output=True, text=True, timeout=10)
        return "boolean true" in probe.stdout

    def _secret_tool(self, *args: str, secret: str | None = None):
        return subprocess.run(["secret-tool", *args, "service", APP_ID, "user", "oauth_tokens"],
                              env=self.env, input=secret, capture_output=True, text=True,
                              timeout=20)

    def token_record(self) -> dict | None:
        """The program's stored token record, or None when there is none."""
        found = self._secret_tool("lookup")
        return json.loads(found.stdout) if found.returncode == 0 and found.stdout else None

    def store_token_record(self, record: dict) -> None:
        """Replaces the program's item (the same attributes, its schema name included)."""
        text = json.dumps(record, separators=(",", ":"))
        stored = self._secret_tool("store", f"--label=oauth_tokens.{APP_ID}", "xdg:schema",
                                   f"{APP_ID}.OAuthTokens", secret=text)
        if stored.returncode != 0:
            raise RuntimeError(f"secret-tool store failed: {stored.stderr}")

    def stop(self) -> None:
        stop_popen(self.process)
        self._folder.cleanup()


class Standin:
    """The account or authentication stand-in on a free loopback port."""

    def __init__(self, binary: Path, args: list[str]):
        self.process = subprocess.Popen([str(binary), *args], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, preexec_fn=_die_with_parent)
        line = _read_line_from_fd(self.process.stdout.fileno(), 10)
        if not line.startswith("listening on http://127.0.0.1:"):
            self.stop()
            raise RuntimeError(f"{binary.name} did not report its address: {line!r}")
        self.url = line.removeprefix("listening on ").strip()

    def stop(self) -> None:
        stop_popen(self.process)
        self.process.stdout.close()


# The page's key-value store file in the per-application folder, and its first-visit flag.
STORE_FILE = "aldrem-layout.json"
FIRST_VISIT_KEY = "aldrem:corvane:first-visit-seen"
# The web view's local storage of the program's origin (values in UTF-16LE). Pages that cannot
# reach the store plugin (a frame inside the page) read the key-value store from it alone.
LOCAL_STORAGE_FILE = Path("webview/data/localstorage/corvane_localhost_0.localstorage")


@dataclass
class Profile:
    """A fresh user: home, configuration, runtime (0700), data and cache folders. The user has
    seen the first-run welcome unless `first_visit` asks for a real first start."""

    root: Path

    @classmethod
    def create(cls, parent: Path | str, first_visit: bool = False) -> "Profile":
        root = Path(tempfile.mkdtemp(prefix="profile-", dir=parent))
        profile = cls(root)
        for folder in (profile.home, profile.config, profile.data, profile.cache):
            folder.mkdir(parents=True)
        if not first_visit:
            profile.seed_page_store({FIRST_VISIT_KEY: "1"})
        # The runtime folder holds the single-instance socket, whose path has a small limit:
        # it lives under a short name (0700) and the profile links to it.
        runtime = Path(tempfile.mkdtemp(prefix="cv-run-"))
        atexit.register(shutil.rmtree, runtime, True)
        profile.runtime.symlink_to(runtime, target_is_directory=True)
        return profile

    home = property(lambda self: self.root / "home")
    config = property(lambda self: self.root / "config")
    runtime = property(lambda self: self.root / "run")
    data = property(lambda self: self.root / "data")
    cache = property(lambda self: self.root / "cache")
    app_folder = property(lambda self: self.config / APP_ID)
    window_state_file = property(lambda self: self.config / APP_ID / ".window-state.json")
    store_file = property(lambda self: self.config / APP_ID / STORE_FILE)

    def seed_page_store(self, entries: dict[str, str]) -> None:
        """Entries of the page's key-value store, in its file and in local storage, before the
        program's first start."""
        self.app_folder.mkdir(mode=0o700, exist_ok=True)
        self.store_file.write_text(json.dumps(entries))
        database = self.app_folder / LOCAL_STORAGE_FILE
        database.parent.mkdir(mode=0o700, parents=True, exist_ok=True)
        with contextlib.closing(sqlite3.connect(database)) as connection, connection:
            connection.execute("CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT "
                               "REPLACE, value BLOB NOT NULL ON CONFLICT FAIL)")
            connection.executemany("INSERT INTO ItemTable VALUES (?, ?)",
                                   [(k, v.encode("utf-16-le")) for k, v in entries.items()])

    def store_entries(self) -> dict:
        """The key-value store file's entries; none when it is missing or not an object."""
        try:
            entries = json.loads(self.store_file.read_text())
        except (OSError, ValueError):
            return {}
        return entries if isinstance(entries, dict) else {}

    def env(self) -> dict[str, str]:
        return {"HOME": str(self.home), "XDG_CONFIG_HOME": str(self.config),
                "XDG_RUNTIME_DIR": str(self.runtime.resolve()), "XDG_DATA_HOME": str(self.data),
                "XDG_CACHE_HOME": str(self.cache)}


def program_env(display: Display, bus: SessionBus, profile: Profile,
                extra: dict[str, str] | None = None) -> dict[str, str]:
    env = {k: v for k, v in os.environ.items() if k not in _DROPPED_ENV}
    env.update(profile.env())
    env.update({"DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": bus.address,
                "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1", "GTK_A11Y": "none"})
    env.update(extra or {})
    return env


class Driver:
    """WebKitWebDriver on a free loopback port; the browser it launches inherits `env`."""

    def __init__(self, env: dict[str, str], log_path: Path, target: str | None = None):
        self._log = open(log_path, "ab")
        for _ in range(5):
            self.port = free_port()
            command = [str(DRIVER), f"--port={self.port}", "--host=127.0.0.1"]
            if target:
                command.append(f"--target={target}")
            self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                            stdout=self._log, stderr=subprocess.STDOUT,
                                            start_new_session=True, preexec_fn=_die_with_parent)
            if _came_up(self.process, self._ready, 10):
                return
            self.stop()
        raise RuntimeError(f"WebKitWebDriver did not come up (log: {log_path})")

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def _ready(self) -> bool:
        try:
            with urllib.request.urlopen(self.url + "/status", timeout=1) as answer:
                return bool(json.load(answer).get("value", {}).get("ready"))
        except OSError:
            return False

    def browser_pids(self) -> list[int]:
        return [pid for pid in descendants(self.process.pid) if _parent_of(pid) == self.process.pid]

    def stop(self) -> None:
        tree = descendants(self.process.pid) if self.process.poll() is None else []
        stop_popen(self.process)
        kill_pids([pid for pid in tree if _is_running(pid)])
        self._log.close()


class BareOptions(Options):
    """The browser options without the MiniBrowser browserName and the "any" platform that
    selenium adds by default: WebKitWebDriver refuses to match those for another browser."""

    @property
    def default_capabilities(self):
        return {}


def new_session(driver: Driver, binary: Path, args: list[str] = (),
                timeout: float = 30) -> webdriver.Remote:
    options = BareOptions()
    options.binary_location = str(binary)
    for arg in args:
        options.add_argument(arg)
    # A browser that never offers automation leaves the request hanging: bound it.
    RemoteConnection.set_timeout(timeout)
    try:
        session = webdriver.Remote(command_executor=driver.url, options=options)
    except ReadTimeoutError as error:
        raise RuntimeError(f"{binary.name} offered no automation session within {timeout:.0f} s "
                           "(is automation allowed in its environment?)") from error
    session.set_script_timeout(15)
    return session


# The page closes its own window, as the title bar's close button does. The close waits a
# moment so that the driver has the script's answer before the window goes.
CLOSE_WINDOW_SCRIPT = """
setTimeout(() => window.__SHELL__.core.invoke("plugin:window|close", { label: "main" }), 200);
return null;
"""

INVOKE_SCRIPT = """
const [cmd, args, done] = arguments;
window.__SHELL__.core.invoke(cmd, args).then(
  (value) => done({ ok: true, value: value ?? null, text: JSON.stringify(value ?? null) }),
  (error) => done({ ok: false, error: String(error) }));
"""


class App:
    """The program started by WebKitWebDriver with a fresh driver of its own."""

    def __init__(self, binary: Path, env: dict[str, str], log_path: Path, args: list[str] = ()):
        self.binary = Path(binary)
        self.env = env
        self.driver = Driver(env, log_path)
        self.session = None
        try:
            self.session = new_session(self.driver, self.binary, list(args))
            self.pid = self._find_pid()
        except BaseException:
            self.stop()
            raise

    def _find_pid(self) -> int:
        for pid in self.driver.browser_pids():
            try:
                if Path(f"/proc/{pid}/exe").resolve() == self.binary.resolve():
                    return pid
            except OSError:
                continue
        raise RuntimeError("the program's process was not found under the driver")

    def invoke(self, command: str, args: dict | None = None) -> dict:
        return self.session.execute_async_script(INVOKE_SCRIPT, command, args or {})

    def is_running(self) -> bool:
        return _is_running(self.pid)

    def wait_exit(self, timeout: float) -> bool:
        return not wait_gone([self.pid], timeout)

    def stop(self) -> None:
        if self.session is not None:
            try:
                self.session.quit()
            except (WebDriverException, OSError):
                pass  # the program may already be gone
            self.session = None
        self.driver.stop()


def libx11():
    """libX11 with the calls that open a display and walk and name its windows."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


def top_level_window_titles(display: Display) -> list[str]:
    """Titles (WM_NAME) of the windows directly under the root window of `display`."""
    x11 = libx11()
    connection = x11.XOpenDisplay(display.name.encode())
    if not connection:
        raise RuntimeError(f"cannot open display {display.name}")
    try:
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x11.XQueryTree(connection, x11.XDefaultRootWindow(connection), ctypes.byref(root),
                              ctypes.byref(parent), ctypes.byref(children), ctypes.byref(count)):
            raise RuntimeError("XQueryTree failed")
        titles = []
        for i in range(count.value):
            name = ctypes.c_char_p()
            if x11.XFetchName(connection, children[i], ctypes.byref(name)) and name.value:
                titles.append(name.value.decode(errors="replace"))
                x11.XFree(name)
        if children:
            x11.XFree(children)
        return titles
    finally:
        x11.XCloseDisplay(connection)


def save_screenshot(app: "App", build_dir: Path, name: str) -> None:
    """The window as <build>/screenshots/<name>, once the page has painted what it shows."""
    app.session.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)));")
    shots = build_dir / "screenshots"
    shots.mkdir(exist_ok=True)
    if not app.session.get_screenshot_as_file(str(shots / name)):
        raise RuntimeError(f"no screenshot {name}")
