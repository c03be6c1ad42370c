"""The assistant's conversation database when it cannot be opened as it was, and an answer cut
by closing the window. In the real window: a database a newer version raised to version 7 is
left as it is, one said once, and new conversations are kept across a restart; a database whose
file was overwritten while the program was closed is made anew, said once, and new
conversations are kept across a restart; a window closed while an answer streams shows the
question and the answer so far, broken off, after a restart."""

from __future__ import annotations

from pathlib import Path

import harness
import ui
from copilot import (ask, button, control, last_entry, open_copilot, panel_text, run,
                     start_on_own_bridge, wait_for_handle)
from ui import wait

NAMESPACE = "aldrem-corvane-ai"
UNREADABLE = "Earlier conversations cannot be shown"
BROKEN_OFF = "Broken off — this answer is incomplete."
QUESTION = "Which tables does the schema have?"

# A conversation of one question, stored; answers the thread's id.
ADD_CONVERSATION = """
await h.store.threadStorage.hydrated;
const s = h.store.getState();
const id = s.createThread();
const now = new Date().toISOString();
h.store.setState((state) => ({ threads: { ...state.threads, [id]: { ...state.threads[id],
  title: args[0], updatedAt: now,
  messages: [{ id: "m-" + Date.now() + "-e2e001", role: "user", content: args[0],
               timestamp: now }] } } }));
h.store.getState().switchThread(id);
await h.store.threadStorage.settled();
return id;
"""

TITLES = """
await h.store.threadStorage.settled();
return Object.values(h.store.getState().threads).map((t) => t.title).sort();
"""

# The database as another connection sees it: its version, stores and the rows of each.
DATABASE = """
const request = indexedDB.open(args[0]);
const database = await new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const stores = {};
for (const name of database.objectStoreNames) {
  const all = database.transaction(name).objectStore(name).getAll();
  stores[name] = await new Promise((resolve) => { all.onsuccess = () => resolve(all.result); });
}
const version = database.version;
database.close();
return { version, stores };
"""

# Raises the database to version 7 with a store of its own, as a newer build would.
RAISE_TO_7 = """
const request = indexedDB.open(args[0], 7);
request.onupgradeneeded = () => request.result.createObjectStore("laterBuild").put("kept", "row");
const database = await new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
database.close();
return database.version;
"""


def notices(app) -> list[str]:
    """The texts of the toasts shown now that say the conversations cannot be shown."""
    return app.session.execute_script("""
        return [...document.querySelectorAll("[role=status], [role=alert]")]
          .map((t) => t.innerText).filter((t) => t.includes(arguments[0]));
    """, UNREADABLE)


def start(launch, keyring, profile):
    ui.store_session(keyring)
    app = launch(profile)
    wait_for_handle(app)
    return app


def restart(launch, keyring, profile, app):
    app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
    assert app.wait_exit(15)
    app.stop()
    return start(launch, keyring, profile)


def said_once(app) -> str:
    """The one notice of this start, once the stored threads are in."""
    shown = wait(app, 30).until(lambda s: notices(app))
    run(app, "await h.store.threadStorage.settled();")
    assert len(notices(app)) == 1, notices(app)
    return shown[0]


def test_a_newer_versions_database_is_left_as_it_is_and_new_conversations_are_kept(
        launch, keyring, tmp_path):
    profile = harness.Profile.create(tmp_path)
    app = start(launch, keyring, profile)
    try:
        run(app, ADD_CONVERSATION, "Kept by this version")
        assert run(app, RAISE_TO_7, NAMESPACE) == 7
        before = run(app, DATABASE, NAMESPACE)

        app = restart(launch, keyring, profile, app)
        assert "newer version" in said_once(app)
        assert "Kept by this version" not in run(app, TITLES)
        run(app, ADD_CONVERSATION, "Asked after the newer build")

        app = restart(launch, keyring, profile, app)
        said_once(app)
        assert "Asked after the newer build" in run(app, TITLES)
        # Untouched: the same version, stores and rows as the newer build left them.
        assert run(app, DATABASE, NAMESPACE) == before
    finally:
        app.stop()


def database_files(profile) -> list[Path]:
    return sorted((profile.app_folder / "webview" / "data").rglob("IndexedDB.sqlite3"))


def test_a_damaged_database_is_made_anew_and_new_conversations_are_kept(
        launch, keyring, tmp_path):
    profile = harness.Profile.create(tmp_path)
    app = start(launch, keyring, profile)
    try:
        run(app, ADD_CONVERSATION, "Before the damage")
        app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        assert app.wait_exit(15)
        app.stop()
        files = database_files(profile)
        assert files, "the thread database has no file in the profile"
        for file in files:
            file.write_bytes(b"overwritten while the program was closed\n" * 512)
            # Its log too, which would otherwise still hold the pages written last.
            for log in file.parent.glob(file.name + "-*"):
                log.unlink()

        app = start(launch, keyring, profile)
        assert "made anew" in said_once(app)
        run(app, ADD_CONVERSATION, "After the damage")

        app = restart(launch, keyring, profile, app)
        assert "After the damage" in run(app, TITLES)
        run(app, "await h.store.threadStorage.settled();")
        assert notices(app) == []
        assert run(app, DATABASE, NAMESPACE)["version"] == 1
    finally:
        app.stop()


# Whether the stored rows hold the question and an answer marked broken off.
STORED_MID_ANSWER = """
const request = indexedDB.open(args[0]);
const database = await new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const all = database.transaction("threads").objectStore("threads").getAll();
const rows = await new Promise((resolve) => { all.onsuccess = () => resolve(all.result); });
database.close();
return rows.map((text) => JSON.parse(text)).some((thread) =>
  thread.messages.some((m) => m.role === "user" && m.content === args[1]) &&
  thread.messages.some((m) => m.role === "assistant" && m.incomplete && m.content !== ""));
"""


def test_a_window_closed_mid_answer_keeps_the_question_and_the_answer_so_far(
        launch, keyring, build_dir, tmp_path):
    profile = harness.Profile.create(tmp_path)
    app = start_on_own_bridge(launch, keyring, build_dir, profile)
    try:
        open_copilot(app)
        button(app, "Start new thread").click()
        # The answer's first piece comes, then nothing: it is still streaming at the close.
        assert control(app, "/control/ai/next-stream",
                       {"fault": "silent-after-step"})["status"] == 200
        ask(app, QUESTION)
        wait(app, 30).until(lambda s: "Here" in last_entry(app))
        wait(app, 30).until(lambda s: run(app, STORED_MID_ANSWER, NAMESPACE, QUESTION))

        app.session.execute_script(harness.CLOSE_WINDOW_SCRIPT)
        assert app.wait_exit(15)
        app.stop()
        app = start_on_own_bridge(launch, keyring, build_dir, profile)
        open_copilot(app)
        wait(app, 30).until(lambda s: BROKEN_OFF in panel_text(app))
        text = panel_text(app)
        assert QUESTION in text and "Here" in text
        harness.save_screenshot(app, build_dir, "copilot-closed-mid-answer.png")
    finally:
        app.stop()
