"""The thread store's floor for bench/assistant-threads: the same rows, read the same way
(one read-only transaction: every key, every value and the active id) and parsed, in an empty
page of a fresh MiniBrowser process, timed on the page's clock from the start of its navigation.

The rows are written once by a page of the same origin in MiniBrowser's own website data; each
read is a new MiniBrowser process on that data, as the program's start is a new web process.
"""

from __future__ import annotations

import json
import statistics
from pathlib import Path

import benchlib
import engine_floor
import harness

# In the program: the rows of the page store's database as they are stored.
ROWS = """
const done = arguments[arguments.length - 1];
const open = indexedDB.open(arguments[0]);
open.onerror = () => done(null);
open.onsuccess = () => {
  const database = open.result;
  const transaction = database.transaction(["threads", "meta"], "readonly");
  const threads = transaction.objectStore("threads");
  const keys = threads.getAllKeys(), values = threads.getAll();
  const active = transaction.objectStore("meta").get("active");
  transaction.oncomplete = () => {
    done(JSON.stringify({ keys: keys.result, values: values.result, active: active.result }));
    database.close();
  };
};
"""

OPEN_DATABASE = """
const opening = (name) => new Promise((resolve, reject) => {
  const request = indexedDB.open(name, 1);
  request.onupgradeneeded = () => {
    request.result.createObjectStore("threads");
    request.result.createObjectStore("meta");
  };
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const answer = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});
const report = (path, value) => fetch(path, { method: "POST", body: JSON.stringify(value) });
"""

SEED_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>seed</title><script>
""" + OPEN_DATABASE + """
(async () => {
  const rows = await (await fetch("/rows.json")).json();
  const database = await opening(NAME);
  const transaction = database.transaction(["threads", "meta"], "readwrite");
  const threads = transaction.objectStore("threads");
  threads.clear();
  rows.keys.forEach((key, at) => threads.put(rows.values[at], key));
  transaction.objectStore("meta").put(rows.active, "active");
  transaction.oncomplete = () => report("/seeded", rows.keys.length);
  transaction.onabort = () => report("/seeded", String(transaction.error));
})();
</script></head><body></body></html>"""

READ_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>read</title><script>
const begin = performance.now();
""" + OPEN_DATABASE + """
(async () => {
  const database = await opening(NAME);
  const transaction = database.transaction(["threads", "meta"], "readonly");
  const threads = transaction.objectStore("threads");
  const [keys, values] = await Promise.all([answer(threads.getAllKeys()),
    answer(threads.getAll()), answer(transaction.objectStore("meta").get("active"))]);
  const rows = performance.now();
  const parsed = values.map((value) => typeof value === "string" ? JSON.parse(value) : value);
  const ready = performance.now();
  report(location.pathname.replace(".html", ""), { begin, rows, ready, count: parsed.length });
})();
</script></head><body></body></html>"""


def read_rows(session, database: str) -> dict:
    """The program's stored rows of `database`, read from its page."""
    text = session.execute_async_script(ROWS, database)
    if text is None:
        benchlib.fail(f"the program's database {database} could not be opened to copy its rows")
    return json.loads(text)


def floor_reads(display, bus, work: Path, rows: dict, database: str, runs: int) -> list[dict]:
    """The rows written once into MiniBrowser's website data, then read at `runs` starts."""
    server = engine_floor.PageServer(work)
    named = f"const NAME = {json.dumps(database)};"
    server.pages["/rows.json"] = json.dumps(rows).encode()
    server.pages["/seed.html"] = SEED_PAGE.replace("<script>", "<script>" + named, 1).encode()
    profile = harness.Profile.create(work)
    reads = []
    try:
        browser = engine_floor.run_minibrowser(display, bus, profile, server.base + "/seed.html",
                                               work / "floor.log")
        try:
            seeded = server.wait_posted("/seeded", 120, "MiniBrowser did not store the rows")
        finally:
            engine_floor.stop_minibrowser(browser)
        if json.loads(seeded) != len(rows["keys"]):
            benchlib.fail(f"MiniBrowser did not store the rows: {seeded.decode()}")
        for run in range(runs):
            path = f"/read-{run}"
            server.pages[path + ".html"] = READ_PAGE.replace("<script>", "<script>" + named,
                                                             1).encode()
            browser = engine_floor.run_minibrowser(display, bus, profile,
                                                   server.base + path + ".html",
                                                   work / "floor.log")
            try:
                read = json.loads(server.wait_posted(path, 60, "MiniBrowser did not read the "
                                                     "rows at its start"))
            finally:
                engine_floor.stop_minibrowser(browser)
            if read["count"] != len(rows["keys"]):
                benchlib.fail(f"MiniBrowser read {read['count']} of {len(rows['keys'])} rows at "
                              "its start: its website data did not keep them")
            reads.append(read)
    finally:
        server.stop()
    return reads


def median_of(reads: list[dict], key: str) -> float:
    return statistics.median(read[key] for read in reads)
