"""Where the assistant keeps its conversations: the history policy's 200 threads of 100 messages
and a 5 MB answer (with characters above U+00FF, which local storage counts twice) survive a
restart of the program; local storage no longer holds them, and what an earlier version kept
there is moved once."""

import json
from types import SimpleNamespace

import pytest

import harness
from copilot import wait_for_handle

THREADS, MESSAGES = 200, 100
ANSWER_CHARS = 5_000_000
BIG_THREAD = 137  # an older thread, so that dropping the oldest could not keep it by chance
NAMESPACE = "aldrem-corvane-ai"
THREADS_KEY, ACTIVE_KEY = f"{NAMESPACE}-threads", f"{NAMESPACE}-active-thread"

# Runs `body` (the body of an async function, with `h` = the handle and `args` = the arguments)
# once the store holds what it stored, and answers its value, or {"thrown": text}.
RUN = """
const done = arguments[arguments.length - 1];
const args = arguments[0];
const h = window.__corvaneAssistant;
(async () => {
  await h.store.threadStorage?.hydrated;
  %s
})().then((value) => done(value === undefined ? null : value),
          (error) => done({ thrown: String(error) }));
"""

# The conversations, made the same way in both runs so that the second can check them whole.
MAKE = """
const make = (threads, messages, answerChars, big, base) => {
  const map = {};
  for (let t = 0; t < threads; t++) {
    const id = `t-${base - t}-e2e${String(t).padStart(3, "0")}`;
    const at = new Date(base - t * 60000).toISOString();
    const list = [];
    for (let m = 0; m < messages; m++) {
      list.push({ id: `m-${base}-${t}x${m}`, role: m % 2 ? "assistant" : "user",
        content: `Message ${m} of thread ${t} — how many rows of patients and encounters…?`,
        timestamp: at });
    }
    map[id] = { id, title: `Thread ${t} — rows…`, mode: "ask", messages: list, createdAt: at,
      updatedAt: at, archived: false };
  }
  const piece = "Patients — encounters… ";
  const answer = piece.repeat(Math.ceil(answerChars / piece.length)).slice(0, answerChars);
  const bigId = Object.keys(map)[big];
  map[bigId].messages[messages - 1].content = answer;
  return { map, bigId, answer };
};
"""

STORE = MAKE + """
const [threads, messages, answerChars, big, base] = args;
const { map } = make(threads, messages, answerChars, big, base);
const first = Object.keys(map)[0];
h.store.setState({ threads: map, activeThreadId: first });
h.store.getState().switchThread(first);
await h.store.threadStorage?.settled();
return Object.keys(h.store.getState().threads).length;
"""

CHECK = MAKE + """
const [threads, messages, answerChars, big, base] = args;
const { map, bigId, answer } = make(threads, messages, answerChars, big, base);
const held = h.store.getState().threads;
const same = Object.keys(map).filter(
  (id) => JSON.stringify(held[id]?.messages) === JSON.stringify(map[id].messages));
return { count: Object.keys(held).length, same: same.length,
  answer: held[bigId]?.messages.at(-1)?.content.length ?? null,
  whole: held[bigId]?.messages.at(-1)?.content === answer,
  local: [localStorage.getItem(args[5]), localStorage.getItem(args[6])] };
"""


def run(app, body: str, *args, timeout: float = 120):
    app.session.set_script_timeout(timeout)
    answer = app.session.execute_async_script(RUN % body, list(args))
    assert not (isinstance(answer, dict) and "thrown" in answer), answer
    return answer


def start(launch, profile):
    app = launch(profile)
    wait_for_handle(app)
    return app


def restart(launch, profile, app):
    app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    assert app.wait_exit(15)
    app.stop()
    return start(launch, profile)


def folder_bytes(folder):
    return sum(path.stat().st_size for path in folder.rglob("*") if path.is_file())


@pytest.fixture(scope="module")
def restarted(launch, tmp_path_factory):
    profile = harness.Profile.create(tmp_path_factory.mktemp("thread-storage"))
    first = start(launch, profile)
    base = first.session.execute_script("return Date.now()")
    shape = (THREADS, MESSAGES, ANSWER_CHARS, BIG_THREAD, base)
    stored = run(first, STORE, *shape)
    second = restart(launch, profile, first)
    checked = run(second, CHECK, *shape, THREADS_KEY, ACTIVE_KEY)
    yield SimpleNamespace(stored=stored, checked=checked, profile=profile)
    second.stop()


def test_the_policys_threads_and_a_5_mb_answer_survive_a_restart(restarted):
    assert restarted.stored == THREADS
    checked = restarted.checked
    assert checked["count"] == THREADS
    assert checked["same"] == THREADS
    assert checked["answer"] == ANSWER_CHARS
    assert checked["whole"] is True


def test_local_storage_holds_no_thread_and_the_profile_holds_them(restarted):
    assert restarted.checked["local"] == [None, None]
    # The web view's website data lives in the per-application folder.
    assert folder_bytes(restarted.profile.app_folder / "webview" / "data") > ANSWER_CHARS


def stored_thread(thread_id: str, content: str) -> dict:
    at = "2099-01-01T00:00:00.000Z"
    return {"id": thread_id, "title": content, "mode": "ask", "createdAt": at, "updatedAt": at,
            "archived": False, "messages": [{"id": f"m-{thread_id}", "role": "user",
                                             "content": content, "timestamp": at}]}


def test_what_local_storage_held_is_moved_once(launch, tmp_path_factory):
    profile = harness.Profile.create(tmp_path_factory.mktemp("thread-migration"))
    threads = {t["id"]: t for t in (stored_thread("t-1-older0", "Older — one"),
                                    stored_thread("t-2-newer0", "Newer… two"))}
    # What an earlier version left in local storage, before this version's first start.
    profile.seed_page_store({"aldrem:corvane:first-visit-seen": "1",
                             THREADS_KEY: json.dumps(threads),
                             ACTIVE_KEY: json.dumps("t-1-older0")})
    read = """
        await h.store.threadStorage?.settled();
        const s = h.store.getState();
        return { ids: Object.keys(s.threads).sort(), active: s.activeThreadId,
          local: [localStorage.getItem(args[0]), localStorage.getItem(args[1])] };
    """
    app = start(launch, profile)
    try:
        moved = run(app, read, THREADS_KEY, ACTIVE_KEY)
        app = restart(launch, profile, app)
        again = run(app, read, THREADS_KEY, ACTIVE_KEY)
    finally:
        app.stop()
    expected = {"ids": sorted(threads), "active": "t-1-older0", "local": [None, None]}
    assert moved == expected
    assert again == expected
