"""The assistant's core from page script, against the stand-in Bridge: a chat answer streams into
a thread that outlives a restart, a background run outlives a reload (picked up, resumed when
paused, ended as an error when the Bridge forgot it), the settings' revision check, and the
selection a page publishes going with the context."""

from types import SimpleNamespace

import pytest

import harness
import ui
from copilot import RECORD_KEY, control, run, wait_for_handle
from ui import go_to, wait

THREADS_KEY = "aldrem-corvane-ai-threads"


def stored(app, key):
    return app.session.execute_script(
        "const v = localStorage.getItem(arguments[0]); return v === null ? null : JSON.parse(v)",
        key)


def start(launch, keyring, build_dir, profile):
    ui.store_session(keyring)
    binary = harness.bridge_binary(build_dir)
    app = launch(profile, {"ALDREM_BRIDGE_BIN": str(binary), "ALDREM_STANDIN_AI_STEP_MS": "300"})
    wait_for_handle(app)
    # A schema for the assistant to talk about.
    run(app, """
        const r = await fetch((await h.bridgeBase()) + "/api/corvane/library/clinic-demo/use",
          { method: "POST", headers: { "Content-Type": "application/json" }, body: "{}" });
        return r.status;
    """)
    return app


@pytest.fixture(scope="module")
def chat(launch, keyring, build_dir, tmp_path_factory):
    """A chat answer asked from page script, watched as it streams, then a restart."""
    profile = harness.Profile.create(tmp_path_factory.mktemp("assistant-chat"))
    first = start(launch, keyring, build_dir, profile)
    asked = run(first, """
        const store = h.store;
        const lengths = new Set();
        const stop = store.subscribe((state) => {
          const thread = state.threads[state.activeThreadId];
          const last = thread?.messages.at(-1);
          if (last?.role === "assistant") lengths.add(last.content.length);
        });
        await store.getState().submit("Which tables does the schema have?", h.context());
        stop();
        const state = store.getState();
        const fetched = performance.getEntriesByType("resource")
          .map((entry) => entry.name).filter((name) => name.includes("/api/ai/"));
        return { thread: state.getActiveThread(), lengths: [...lengths], error: state.lastError,
                 fetched };
    """)
    first.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    first.wait_exit(15)
    first.stop()
    second = launch(profile, {"ALDREM_BRIDGE_BIN": str(harness.bridge_binary(build_dir))})
    wait_for_handle(second)
    after = run(second, "return h.store.getState().getActiveThread();")
    yield SimpleNamespace(asked=asked, after=after)
    second.stop()


def test_a_chat_answer_streams_into_the_thread(chat):
    thread = chat.asked["thread"]
    assert chat.asked["error"] is None
    assert thread["title"] == "Which tables does the schema have?"
    user, answer = thread["messages"]
    assert (user["role"], answer["role"]) == ("user", "assistant")
    assert "patients" in answer["content"]
    # The answer grew in pieces before it was whole.
    assert len(chat.asked["lengths"]) > 2
    # The host read the stream: the engine fetched none of it.
    assert chat.asked["fetched"] == []


def test_the_thread_survives_a_restart(chat):
    assert chat.after["id"] == chat.asked["thread"]["id"]
    assert chat.after["messages"] == chat.asked["thread"]["messages"]


@pytest.fixture(scope="module")
def runs(launch, keyring, build_dir, tmp_path_factory):
    profile = harness.Profile.create(tmp_path_factory.mktemp("assistant-runs"))
    app = start(launch, keyring, build_dir, profile)
    yield app
    app.stop()


# Starts a background run without waiting for it; answers once its record is stored.
START_BACKGROUND = """
void h.store.getState().submitAgentBackground(
  "Inspect the connected schema and summarize the tables", h.context(),
  { approvedPlan: ["Inspect the connected schema", "Summarize the tables"] });
const deadline = Date.now() + 10000;
while (localStorage.getItem(args[0]) === null && Date.now() < deadline) {
  await new Promise((r) => setTimeout(r, 20));
}
return localStorage.getItem(args[0]);
"""

PICK_UP = """
const store = h.store;
await store.getState().resumeBackgroundRun();
const deadline = Date.now() + 20000;
while (Date.now() < deadline) {
  const s = store.getState();
  if (s.backgroundRun === null && localStorage.getItem(args[0]) === null) break;
  await new Promise((r) => setTimeout(r, 100));
}
const s = store.getState();
return { thread: s.threads[args[1]] ?? null, notice: s.backgroundNotice, open: s.backgroundRun };
"""


def test_a_paused_background_run_is_resumed_after_a_reload(runs):
    assert run(runs, START_BACKGROUND, RECORD_KEY) is not None
    record = stored(runs, RECORD_KEY)
    assert control(runs, f"/control/ai/runs/{record['runId']}/pause")["status"] == 200
    runs.session.refresh()
    wait_for_handle(runs)
    assert stored(runs, RECORD_KEY) == record
    picked = run(runs, PICK_UP, RECORD_KEY, record["threadId"])
    message = next(m for m in picked["thread"]["messages"] if m["id"] == record["messageId"])
    assert message.get("background") is not True
    assert message["runStatus"] == "Success" and message["steps"]
    assert picked["notice"] == {"runId": record["runId"], "threadId": record["threadId"],
                                "status": "Success"}
    assert stored(runs, RECORD_KEY) is None


def test_a_run_the_bridge_forgot_ends_as_an_error_without_a_notice(runs):
    run(runs, "h.store.getState().dismissBackgroundNotice();")
    assert run(runs, START_BACKGROUND, RECORD_KEY) is not None
    record = stored(runs, RECORD_KEY)
    control(runs, f"/control/ai/runs/{record['runId']}/pause")
    assert control(runs, f"/control/ai/runs/{record['runId']}/forget")["status"] == 200
    runs.session.refresh()
    wait_for_handle(runs)
    picked = run(runs, PICK_UP, RECORD_KEY, record["threadId"])
    message = next(m for m in picked["thread"]["messages"] if m["id"] == record["messageId"])
    assert message["error"] == "This background run is no longer available on the Bridge."
    assert picked["notice"] is None
    assert stored(runs, RECORD_KEY) is None


def test_a_stale_settings_revision_is_refused(runs):
    answer = run(runs, """
        const first = await h.settings.getEffective();
        const before = first.data.revision;
        const bumped = await fetch((await h.bridgeBase()) + "/control/ai/settings/bump",
          { method: "POST" });
        const refused = await h.settings.setAutonomy("read-only", before);
        const now = (await h.settings.getEffective()).data.revision;
        const accepted = await h.settings.setAutonomy("read-only", now);
        return { bumped: bumped.status, refused, accepted: accepted.success, changed: before !== now };
    """)
    assert answer["bumped"] == 200 and answer["changed"]
    assert answer["refused"]["success"] is False
    assert answer["refused"]["error"]["code"] == "SETTINGS_REVISION_CONFLICT"
    assert answer["accepted"] is True


def test_the_generate_page_selection_goes_with_the_context(runs):
    go_to(runs, "/generate")
    wait(runs).until(lambda s: run(runs, "return h.context().pane?.kind ?? null;") ==
                     "/corvane/generate")
    context = run(runs, "return h.context();")
    assert context["ambient"] == {"product": "corvane", "route": "/generate"}
    assert {"count", "format"} <= set(context["pane"]["data"])
    go_to(runs, "/")
    wait(runs).until(lambda s: run(runs, "return h.context().pane ?? null;") is None)
