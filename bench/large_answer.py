"""A large answer in the open panel, for bench/copilot-panel: the longest stall of the page's main
thread while it lands and at the next start with its thread active and the copilot open, and
the web process's memory growth against the text's size.

The stand-in Bridge streams only its own short pieces, so the answer (pieces of 1,000
characters, one line each) is put into the page store's thread whole, as the last piece of a
stream leaves it; the store then keeps and draws it as it does a streamed answer.
"""

from __future__ import annotations

import json
import statistics
import time
from pathlib import Path

import benchlib
import engine_floor
import harness

PIECE_CHARS = 1000

# The answer added to the active thread; the longest heartbeat gap and frame until the store
# has kept it, the panel shows a line of it, and a second more has passed.
LAND = engine_floor.FRAME_CLOCK + engine_floor.HEARTBEAT + """
const [pieces, size] = arguments;
window.__landed = null;
const done = (figures) => { window.__landed = JSON.stringify(figures); };
const store = window.__corvaneAssistant.store;
const line = (n) => `Row ${n}: `.padEnd(size - 1, "patients and encounters ") + "\\n";
const answer = Array.from({ length: pieces }, (_, n) => line(n)).join("");
const last = () => [...document.querySelectorAll(
  "section[aria-label=Vantry] ul[aria-label=Conversation] > li")].at(-1);
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const clock = frameClock();
(async () => {
  await frame();
  await frame();
  const beats = heartbeat();
  const id = store.getState().activeThreadId;
  const at = new Date().toISOString();
  store.setState((s) => ({ threads: { ...s.threads, [id]: { ...s.threads[id], updatedAt: at,
    messages: [...s.threads[id].messages, { id: `m-large-${Date.now()}`, role: "assistant",
      content: answer, timestamp: at }] } } }));
  await store.threadStorage.settled();
  const limit = performance.now() + 120000;
  // A long message may be drawn in parts: any line of it counts.
  const shown = () => /Row \\d+: patients/.test(last()?.textContent ?? "");
  while (!shown() && performance.now() < limit) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  const drawn = shown();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const kept = store.getState().threads[id].messages.at(-1).content.length;
  done([beats.stop(), Math.max(...clock.stop()), answer.length, kept, drawn]);
})();
"""

# One turn of the program's page: the wall clock, whether the active thread's last message is
# in the panel, and when the store was ready; null before the program's own page is there.
TURN = """
if (location.protocol !== "corvane:") return null;
const items = document.querySelectorAll(
  "section[aria-label=Vantry] ul[aria-label=Conversation] > li");
const ready = performance.getEntriesByName("assistant-store-ready")[0];
return [performance.timeOrigin + performance.now(),
  items.length > 0 && items[items.length - 1].innerText.length > 0,
  ready ? performance.timeOrigin + ready.startTime : null];
"""


def web_process_kib(pid: int) -> int:
    """The resident memory of the program's web processes."""
    total = 0
    for child in harness.descendants(pid):
        if Path(harness.command_line(child).split(" ")[0]).name == "WebKitWebProcess":
            try:
                for line in Path(f"/proc/{child}/status").read_text().splitlines():
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
            except OSError:
                pass
    return total


def answered(app, script: str, *args):
    """The page's answer to `script`; None while the page does not answer in the driver's time."""
    try:
        return app.session.execute_script(script, *args)
    except Exception:  # noqa: BLE001 - a page held longer than the driver waits
        return None


def land(app, pieces: int) -> dict:
    """The answer of `pieces` lines put into the open panel's thread: the stall, and the web
    process's largest growth while it lands."""
    before = peak = web_process_kib(app.pid)

    def landed():
        nonlocal peak
        peak = max(peak, web_process_kib(app.pid))
        return answered(app, "return window.__landed")

    app.session.execute_script(LAND, pieces, PIECE_CHARS)
    stall, frame, length, kept, drawn = json.loads(benchlib.until(
        landed, 600, "the large answer was not kept and drawn within 600 s"))
    if kept != length:
        benchlib.fail(f"the store holds {kept} of the large answer's {length} characters")
    if not drawn:
        benchlib.fail("the panel did not show the large answer within 120 s")
    return {"stall": stall, "frame": frame, "length": length, "growth": peak - before}


def start_stall(start, seconds: float) -> float:
    """The longest the page did not answer, from its store's ready mark (the driver asks from
    before it) until the large thread is in the panel and `seconds` more have passed, on the
    page's wall clock, polled without pause."""
    app = start()
    try:
        clocks, shown_at, ready = [], None, None
        limit = time.monotonic() + 120
        while shown_at is None or time.monotonic() < shown_at + seconds:
            if time.monotonic() > limit:
                benchlib.fail("the large answer's thread was not drawn within 120 s of the start")
            turn = answered(app, TURN)
            if turn is not None:
                clocks.append(turn[0])
                ready = ready or turn[2]
                if turn[1] and shown_at is None:
                    shown_at = time.monotonic()
        if ready is not None and ready < clocks[0]:
            clocks.insert(0, ready)
        return max((b - a for a, b in zip(clocks, clocks[1:])), default=0.0)
    finally:
        app.stop()


def report(landed: dict, stalls: list[float], goal_ms: float) -> None:
    mb = landed["length"] / 1e6
    verdict = "met" if max(landed["stall"], *stalls) <= goal_ms else "NOT met"
    print(f"Large answer of {mb:.1f} MB ({landed['length'] // PIECE_CHARS:,} pieces of "
          f"{PIECE_CHARS:,} characters) into the open panel: longest main-thread stall while it "
          f"lands {landed['stall']:.1f} ms (longest frame {landed['frame']:.1f} ms); at the next "
          f"start with its thread active and the copilot open the page did not answer (from "
          f"its store's ready mark) for at most {max(stalls):.1f} ms (median "
          f"{statistics.median(stalls):.1f} ms over {len(stalls)} starts) (goal: none over "
          f"{goal_ms:.0f} ms) {verdict}; the web process grew by at most "
          f"{landed['growth'] / 1024:.0f} MiB, "
          f"{landed['growth'] * 1024 / landed['length']:.1f} times the text's size "
          f"[{benchlib.load()}]", flush=True)
