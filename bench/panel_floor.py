"""The streamed answer's floor for bench/copilot-panel: the panel's own HTML, as the program drew
it, with the build's stylesheets, in MiniBrowser at the panel's size, with the same characters
appended to the answer at the same instants as they reached the program's store.

The snapshot is taken once the answer is drawn whole; the floor empties the answer's text and
appends the pieces to one text node, the engine's own work for a growing text.
"""

from __future__ import annotations

import html
import json

import benchlib
import engine_floor

# In the program: the panel's HTML with the answer's text element marked, the head's styles,
# the root's attributes and the panel's size.
SNAPSHOT = """
const length = arguments[0];
const section = document.querySelector("section[aria-label=Vantry]");
const items = section.querySelectorAll("ul[aria-label=Conversation] > li");
let text = items[items.length - 1];
for (;;) {
  const inner = [...text.children].find((child) => child.textContent.length >= length);
  if (!inner) break;
  text = inner;
}
text.setAttribute("data-floor-text", "");
const panel = section.outerHTML;
text.removeAttribute("data-floor-text");
const rect = section.getBoundingClientRect();
return JSON.stringify({
  panel, width: rect.width, height: rect.height, bodyClass: document.body.className,
  head: [...document.head.querySelectorAll("link[rel=stylesheet], style")]
    .map((element) => element.outerHTML).join("\\n"),
  root: [...document.documentElement.attributes].map((a) => [a.name, a.value]),
});
"""

# In the floor: the answer emptied and the conversation at its end, as at the question; then
# each piece appended at its instant, the conversation kept at its end; the frame gaps and the heartbeat's longest gap from the
# start until the last is drawn.
REPLAY = engine_floor.FRAME_CLOCK + engine_floor.HEARTBEAT + """
const [schedule, answer] = arguments;
const done = arguments[arguments.length - 1];
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const target = document.querySelector("[data-floor-text]");
target.textContent = "";
const node = document.createTextNode("");
target.appendChild(node);
let box = target;
while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
if (box) box.scrollTop = box.scrollHeight;
(async () => {
  await frame();
  await frame();
  const clock = frameClock();
  const beats = heartbeat();
  const start = performance.now();
  let next = 0, shown = 0, following = true, followed = 0;
  // Kept at the newest text as the panel keeps it, once a frame.
  const follow = () => {
    if (box && followed !== shown) box.scrollTop = box.scrollHeight;
    followed = shown;
    if (following) requestAnimationFrame(follow);
  };
  requestAnimationFrame(follow);
  while (next < schedule.length) {
    const wait = schedule[next][0] - (performance.now() - start);
    if (wait > 0) await new Promise((resolve) => setTimeout(resolve, wait));
    const now = performance.now() - start;
    while (next < schedule.length && schedule[next][0] <= now) {
      node.appendData(answer.slice(shown, schedule[next][1]));
      shown = schedule[next][1];
      next += 1;
    }
  }
  await frame();
  following = false;
  done(JSON.stringify({ gaps: clock.stop(), stall: beats.stop(), shown: node.length }));
})();
"""


def floor_page(snapshot: dict) -> bytes:
    """The panel alone in a page of its own size, styled by the build's stylesheets."""
    root = " ".join(f'{name}="{html.escape(value)}"' for name, value in snapshot["root"])
    width, height = snapshot["width"], snapshot["height"]
    head = snapshot["head"].replace("corvane://localhost/", "/")
    page = f"""<!DOCTYPE html><html {root}><head><meta charset="utf-8">{head}
<style>html, body {{ margin: 0; overflow: hidden; }}
#floor {{ position: fixed; left: 0; top: 0; width: {width}px; height: {height}px;
  display: flex; flex-direction: column; overflow: hidden; }}
#floor > section {{ width: {width}px !important; height: {height}px !important;
  flex: none !important; }}</style></head>
<body class="{html.escape(snapshot['bodyClass'])}">
<div id="floor">{snapshot['panel']}</div></body></html>"""
    return page.encode()


def replay(browser: engine_floor.DrivenMiniBrowser, url: str, snapshot: dict,
           schedule: list, answer: str) -> dict:
    """One run of the floor: the frame figures of the same answer appended in MiniBrowser."""
    viewport = browser.show(url, round(snapshot["width"]), round(snapshot["height"]))
    replayed = json.loads(browser.session.execute_async_script(REPLAY, schedule, answer))
    if replayed["shown"] != len(answer):
        benchlib.fail(f"the floor showed {replayed['shown']} of the answer's "
                      f"{len(answer)} characters")
    figures = engine_floor.frame_figures(replayed["gaps"])
    figures["stall"] = replayed["stall"]
    figures["viewport"] = viewport
    return figures
