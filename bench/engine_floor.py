"""The engine's floor for the assistant's benches: WebKitGTK's MiniBrowser given the same page
work as the program, the frame clock both pages run, and the figures taken from its frames.

bench/copilot-panel and bench/assistant-threads import it as `engine_floor`.
"""

from __future__ import annotations

import functools
import http.server
import shutil
import statistics
import subprocess
import threading
from pathlib import Path

import benchlib
import harness

LONG_FRAME_MS = 50.0

# Defines frameClock(): the gaps between animation frames from now until stop(). The same text
# runs in the program's page and in the floor's, so both are counted alike.
FRAME_CLOCK = """
const frameClock = () => {
  const gaps = [];
  let at = null, running = true;
  const tick = (now) => {
    if (at !== null) gaps.push(now - at);
    at = now;
    if (running) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  return { stop: () => { running = false; return gaps; } };
};
"""

# Defines heartbeat(): a message-channel loop beside the work; stop() answers the longest gap
# between two of its turns, the longest the main thread was held. Both pages run it alike.
HEARTBEAT = """
const heartbeat = () => {
  let longest = 0, beat = performance.now(), running = true;
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const now = performance.now();
    longest = Math.max(longest, now - beat);
    beat = now;
    if (running) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  return { stop: () => { running = false; return longest; } };
};
"""


def frame_figures(gaps: list[float]) -> dict:
    """Frames per second, frames over 50 ms and the longest frame of one run's frame gaps."""
    if not gaps:
        benchlib.fail("no animation frame was drawn while the page worked")
    return {"fps": len(gaps) / (sum(gaps) / 1000), "long": sum(g > LONG_FRAME_MS for g in gaps),
            "longest": max(gaps)}


def spread(runs: list[dict], key: str, worst=max) -> str:
    """A figure's median over runs and its worst run, e.g. "31.0 (worst 24.5)"."""
    values = [run[key] for run in runs]
    return f"{statistics.median(values):.1f} (worst {worst(values):.1f})"


def verdict(met: bool) -> str:
    return "met" if met else "NOT met"


class PageServer:
    """A loopback HTTP server answering the bench's own pages and data by path, the build's files,
    and keeping what pages post to it by path."""

    def __init__(self, files: Path):
        self.pages: dict[str, bytes] = {}
        self.posted: dict[str, list[bytes]] = {}
        self.posted_event = threading.Event()
        pages, posted, event = self.pages, self.posted, self.posted_event

        class Handler(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                page = pages.get(path)
                if page is None:
                    super().do_GET()
                    return
                kind = "application/json" if path.endswith(".json") else "text/html"
                self.send_response(200)
                self.send_header("Content-Type", f"{kind}; charset=utf-8")
                self.send_header("Content-Length", str(len(page)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(page)

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
                posted.setdefault(self.path, []).append(body)
                event.set()
                self.send_response(204)
                self.end_headers()

        handler = functools.partial(Handler, directory=str(files))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_port}"

    def wait_posted(self, path: str, seconds: float, sentence: str) -> bytes:
        """The first body posted to `path`, waiting at most `seconds`."""
        benchlib.until(lambda: self.posted.get(path), seconds, sentence, poll=0.02)
        return self.posted[path][0]

    def stop(self) -> None:
        self.server.shutdown()
        self.server.server_close()


class DrivenMiniBrowser:
    """MiniBrowser under automation, in a fresh profile, with its page's viewport set."""

    def __init__(self, display, bus, work: Path):
        self.profile = harness.Profile.create(work)
        env = harness.program_env(display, bus, self.profile, {})
        self.driver = harness.Driver(env, work / "floor-driver.log")
        self.session = None
        try:
            self.session = harness.new_session(self.driver, harness.MINIBROWSER, ["--automation"])
            self.session.set_script_timeout(600)
        except BaseException:
            self.stop()
            raise

    def show(self, url: str, width: int, height: int) -> tuple[int, int]:
        """Loads `url` with a viewport of at least `width` x `height`; the viewport it has. The
        window keeps its toolbar, so the width may not go below the toolbar's."""
        self.session.get(url)
        inner = self.session.execute_script("return [innerWidth, innerHeight]")
        outer = self.session.get_window_rect()
        self.session.set_window_rect(width=width + outer["width"] - inner[0],
                                     height=height + outer["height"] - inner[1])
        return tuple(self.session.execute_script("return [innerWidth, innerHeight]"))

    def stop(self) -> None:
        if self.session is not None:
            try:
                self.session.quit()
            except Exception:  # noqa: BLE001 - the browser may be gone already
                pass
            self.session = None
        self.driver.stop()


def run_minibrowser(display, bus, profile, url: str, log: Path) -> subprocess.Popen:
    """MiniBrowser as a person starts it, on `url`, keeping its website data in `profile`."""
    env = harness.program_env(display, bus, profile, {})
    with open(log, "ab") as out:
        return subprocess.Popen([str(harness.MINIBROWSER), url], env=env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                start_new_session=True)


def stop_minibrowser(process: subprocess.Popen) -> None:
    tree = harness.descendants(process.pid)
    harness.stop_popen(process)
    harness.kill_pids([pid for pid in tree if harness._is_running(pid)])


def remove(folder: Path) -> None:
    shutil.rmtree(folder, ignore_errors=True)
