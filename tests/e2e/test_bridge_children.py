"""The program's Bridge children: one at a time however the page asks for restarts, each holding
only its own descriptors, reaped when it ends, and reached on the loopback address whose port
the program tested."""

import contextlib
import errno
import json
import os
import signal
import socket
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import urlsplit

import pytest
from selenium.common.exceptions import TimeoutException

import harness
from ui import wait

STANDIN = Path("resources") / "bridge" / "Aldrem.Bridge"
FAKE = Path("tests") / "fixtures" / "fake-bridge" / "fake_bridge"
KILLED_MESSAGE = "Bridge exited with status: signal: 9 (SIGKILL)"


def wait_for(condition, timeout, what):
    """The first truthy value of `condition` within `timeout` seconds; `what` (a text, or a
    function that makes it at the time) tells the failure."""
    try:
        return wait(timeout=timeout, poll=0.1).until(lambda _: condition())
    except TimeoutException:
        pass
    pytest.fail(f"{what() if callable(what) else what} (waited {timeout:.0f} s)")


def status(app):
    return app.invoke("get_bridge_status")["value"]


def wait_status(app, wanted, timeout=40.0):
    seen = []

    def reached():
        seen[:] = [status(app)]
        return seen[0]["type"] == wanted and seen[0]

    return wait_for(reached, timeout, lambda: f"the Bridge status stayed {seen}, not {wanted}")


def children(pid, name):
    """The direct children of `pid` named `name`, with their process state ("Z": zombie)."""
    found = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        comm = stat[stat.index("(") + 1:stat.rindex(")")]
        state, parent = stat.rsplit(")", 1)[1].split()[:2]
        if int(parent) == pid and comm == name[:15]:
            found[int(entry.name)] = state
    return found


def live(found):
    return [pid for pid, state in found.items() if state not in ("Z", "X")]


def zombies(found):
    return [pid for pid, state in found.items() if state == "Z"]


def descriptors(pid):
    """Descriptor number to what it names (readlink of /proc/PID/fd/N)."""
    folder = Path(f"/proc/{pid}/fd")
    named = {}
    for entry in folder.iterdir():
        try:
            named[int(entry.name)] = os.readlink(entry)
        except OSError:
            continue
    return named


def environment(pid):
    raw = Path(f"/proc/{pid}/environ").read_bytes()
    return dict(item.split("=", 1) for item in raw.decode(errors="replace").split("\0") if "=" in item)


def page_fetch(app, url):
    return app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        fetch(arguments[0]).then((r) => r.text()).then(done, (e) => done("failed: " + String(e)));
    """, url)


@pytest.fixture
def start(launch, profile, build_dir):
    """Starts the program with `binary` (below the build folder) as its Bridge."""
    started = []

    def run(binary, extra=None):
        app = launch(profile, {"ALDREM_BRIDGE_BIN": str(build_dir / binary), **(extra or {})})
        started.append(app)
        return app

    yield run
    for app in started:
        app.stop()


class SilentServer:
    """Takes connections on 127.0.0.1 and never answers them, until stopped."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.thread = threading.Thread(target=self._take, daemon=True)
        self.thread.start()

    def _take(self):
        while True:
            try:
                self.connections.append(self.listener.accept()[0])
            except OSError:
                return

    def stop(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.listener.close()
        self.thread.join(10)
        for connection in self.connections:
            connection.close()


@pytest.fixture
def account_service():
    """An account service that never answers: a request to it stays open in the host."""
    server = SilentServer()
    yield server
    server.stop()


def test_overlapping_retries_leave_one_bridge_that_holds_none_of_the_hosts_descriptors(
        start, profile, account_service):
    app = start(STANDIN, {"ALDREM_ACCOUNT_URL": f"http://127.0.0.1:{account_service.port}"})
    wait_status(app, "Healthy")
    app.session.set_script_timeout(180)
    # A sign-in redeem in flight: its socket is open in the host while the Bridge starts anew.
    app.session.execute_script(
        "window.__SHELL__.core.invoke('complete_relay', { token: 'pending' }).catch(() => {});")
    wait_for(lambda: account_service.connections, 15, "the redeem did not reach the service")

    answers = app.session.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const calls = Array.from({ length: 20 }, () =>
          window.__SHELL__.core.invoke("retry_bridge").then(() => "ok", (e) => String(e)));
        Promise.all(calls).then(done);
    """)

    assert answers == ["ok"] * 20
    seen = {}

    def one_bridge_and_no_zombie():
        seen.clear()
        seen.update(children(app.pid, STANDIN.name))
        return len(live(seen)) == 1 and not zombies(seen)

    wait_for(one_bridge_and_no_zombie, 10,
             lambda: f"not one Bridge child without zombies: {seen} (state by process)")
    [bridge] = live(seen)
    assert status(app) == {"type": "Healthy"}
    api_base = app.invoke("get_bridge_connection")["value"]["apiBase"]
    assert environment(bridge)["ALDREM_BRIDGE_PORT"] == str(urlsplit(api_base).port)

    host = descriptors(app.pid)
    child = descriptors(bridge)
    log = str(profile.home / ".aldrem" / "logs" / "bridge.log")
    assert (child.get(0), child.get(1), child.get(2)) == (host.get(0), log, log)
    # A socket or pipe is the same one in both only when the child got it from its host.
    ours = {target for target in host.values() if target.startswith(("socket:", "pipe:"))}
    shared = {number: target for number, target in child.items() if number > 2 and target in ours}
    assert shared == {}, "the Bridge child holds sockets or pipes of its host"


def socket_owners(client_port):
    """The processes holding the client end, on [::1] at `client_port`, of a connection."""
    wanted = f"{'0' * 24}01000000:{client_port:04X}"
    inodes = set()
    with open("/proc/net/tcp6") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            if fields[1] == wanted:
                inodes.add(f"socket:[{fields[9]}]")
    owners = set()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if any(os.readlink(fd) in inodes for fd in (entry / "fd").iterdir()):
                owners.add(int(entry.name))
        except OSError:
            continue
    return owners


class Squatter:
    """An HTTP server of someone else's on [::1] at `port` that answers every GET with 200 and
    notes each path it was asked for with the processes that asked (other programs on the
    machine may ask too)."""

    def __init__(self, port):
        asked = self.asked = []

        class Handler(BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 - the handler's name is fixed
                asked.append((self.path, socket_owners(self.client_address[1])))
                body = json.dumps({"success": True, "data": {"status": "squatter"}}).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        class Server(ThreadingHTTPServer):
            address_family = socket.AF_INET6
            allow_reuse_address = True  # over connections in TIME_WAIT, never a listener

        self.server = Server(("::1", port), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def paths_asked_by(self, pids):
        return [path for path, owners in self.asked if owners & set(pids)]

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(10)


def free_on_ipv4(port):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            probe.bind(("127.0.0.1", port))
        except OSError:
            return False
    return True


def test_a_listener_on_the_ipv6_loopback_is_never_taken_for_the_bridge(start):
    port = 5102  # the port the program prefers whenever it is free
    # Another program's Bridge may hold it for a while on a shared machine.
    with contextlib.suppress(TimeoutException):
        wait(timeout=30).until(lambda _: free_on_ipv4(port))
    if not free_on_ipv4(port):
        pytest.skip(f"127.0.0.1:{port} is in use, so the program would not choose it")
    try:
        squatter = Squatter(port)
    except OSError as error:
        if error.errno in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT):
            pytest.skip("this machine has no IPv6 loopback")
        if error.errno == errno.EADDRINUSE:
            pytest.skip(f"[::1]:{port} is in use")
        raise
    try:
        app = start(STANDIN)
        wait_status(app, "Healthy")
        api_base = app.invoke("get_bridge_connection")["value"]["apiBase"]
        health = json.loads(page_fetch(app, api_base + "/api/health"))
        bridges = live(children(app.pid, STANDIN.name))
        ports = [environment(bridge)["ALDREM_BRIDGE_PORT"] for bridge in bridges]
        # The program and its web view's processes.
        asked = squatter.paths_asked_by([app.pid, *harness.descendants(app.pid)])
    finally:
        squatter.stop()

    assert asked == [], "the squatter on [::1] was taken for the Bridge"
    assert urlsplit(api_base).hostname == "127.0.0.1"
    assert ports == [str(urlsplit(api_base).port)], "no Bridge child on the port it was given"
    assert health["data"]["status"] == "ok"


@pytest.mark.parametrize("binary, extra, before, after", [
    # Nothing watches a child once it has answered: its end leaves the status as it was.
    pytest.param(STANDIN, {}, "Healthy", {"type": "Healthy"}, id="after-it-answered"),
    # A child that ends while its start waits for it fails that start.
    # It holds its port and answers 503, so no other program's Bridge answers in its place.
    pytest.param(FAKE, {"FAKE_BRIDGE_UNHEALTHY": "1000"}, "Starting",
                 {"type": "Failed", "message": KILLED_MESSAGE}, id="while-it-starts"),
])
def test_a_killed_bridge_is_reaped(start, binary, extra, before, after):
    app = start(binary, extra)
    wait_status(app, before)
    [bridge] = live(children(app.pid, binary.name))

    os.kill(bridge, signal.SIGKILL)

    wait_for(lambda: not Path(f"/proc/{bridge}").exists(), 15,
             lambda: f"the killed Bridge child stays: {children(app.pid, binary.name)}")
    assert wait_status(app, after["type"], 30) == after
    assert children(app.pid, binary.name) == {}
