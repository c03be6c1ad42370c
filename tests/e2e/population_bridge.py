"""The stand-in Bridge on its own, started by a test on a free loopback port, with its
population API as the front end calls it: a schema in use, a generation job, its downloads, and
the seed plan and seed. Jobs run unpaced. Its output goes to a file that a test can read, to
see what it logged."""

from __future__ import annotations

import json
import os
import re
import subprocess
import tempfile
import time
import urllib.error
import urllib.request
import shutil
from pathlib import Path

import harness

REPO = Path(__file__).resolve().parents[2]
SAMPLE_DATA = REPO / "standins" / "bridge" / "schema" / "sample_library_data.cpp"
START_TIMEOUT_S = 20
# A job of 100,000 patients on a loaded machine.
JOB_TIMEOUT_S = 900
CALL_TIMEOUT_S = 1800


def sample_ddl(name: str) -> str:
    """The DDL of a sample of the Bridge's library, as its source holds it."""
    source = SAMPLE_DATA.read_text()
    entry = re.search(r'\{"' + re.escape(name) + r'",.*?(k\w+)\}', source, re.S)
    if entry is None:
        raise KeyError(f"no library sample {name!r} in {SAMPLE_DATA}")
    text = re.search(r"constexpr std::string_view " + entry.group(1) + r' = R"sql\((.*?)\)sql";',
                     source, re.S)
    return text.group(1)


class Answer:
    def __init__(self, status: int, body: dict):
        self.status = status
        self.body = body
        self.text = json.dumps(body)

    @property
    def data(self):
        assert self.body.get("success") is True, f"{self.status}: {self.text[:2000]}"
        return self.body["data"]


class PopulationBridge:
    def __init__(self, binary: Path):
        if not binary.is_file():
            raise RuntimeError(f"no stand-in Bridge at {binary}: build the standin_bridge target")
        self.folder = Path(tempfile.mkdtemp(prefix="corvane-bridge-"))
        port = harness.free_port()
        self.base = f"http://127.0.0.1:{port}"
        self.log = self.folder / "bridge.log"
        env = {**os.environ, "ALDREM_BRIDGE_PORT": str(port), "ALDREM_STANDIN_JOB_MS": "0",
               "ALDREM_STANDIN_DATA_DIR": str(self.folder / "data"), "HOME": str(self.folder)}
        with open(self.log, "wb") as out:
            self.process = subprocess.Popen([str(binary)], env=env, stdin=subprocess.DEVNULL,
                                            stdout=out, stderr=subprocess.STDOUT,
                                            preexec_fn=harness._die_with_parent)
        deadline = time.monotonic() + START_TIMEOUT_S
        while "listening on http://127.0.0.1:" not in self.output():
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("the stand-in Bridge did not start:\n" + self.output())
            time.sleep(0.05)

    def output(self) -> str:
        return self.log.read_text(errors="replace") if self.log.is_file() else ""

    def stop(self) -> None:
        harness.stop_popen(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)

    def call(self, method: str, path: str, body: dict | None = None) -> Answer:
        request = urllib.request.Request(
            self.base + path, method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=CALL_TIMEOUT_S) as answer:
                return Answer(answer.status, json.loads(answer.read()))
        except urllib.error.HTTPError as error:
            return Answer(error.code, json.loads(error.read()))

    # The population API.

    def use_library(self, name: str) -> None:
        self.call("POST", f"/api/corvane/library/{name}/use", {}).data

    def upload_ddl(self, ddl: str) -> dict:
        return self.call("POST", "/api/corvane/schema/upload",
                         {"ddl": ddl, "provider": "postgres"}).data

    def generate(self, count: int, format: str = "sql", seed: int = 40) -> str:
        """A complete job's id."""
        job = self.call("POST", "/api/corvane/generate",
                        {"count": count, "format": format, "seed": seed}).data["jobId"]
        deadline = time.monotonic() + JOB_TIMEOUT_S
        while True:
            progress = self.call("GET", f"/api/corvane/generate/{job}").data
            if progress["status"] == "complete":
                return job
            assert progress["status"] not in ("failed", "cancelled"), progress
            assert time.monotonic() < deadline, f"job {job} not complete: {progress}"
            time.sleep(0.1)

    def download(self, job: str, format: str) -> dict[str, str]:
        return self.call("GET", f"/api/corvane/generate/{job}/download?format={format}"
                         ).data["files"]

    def dry_run(self, connection_string: str, provider: str = "postgres") -> dict:
        return self.call("POST", "/api/corvane/seed/dry-run",
                         {"connectionString": connection_string, "provider": provider}).data

    def seed(self, connection_string: str, provider: str = "postgres") -> Answer:
        return self.call("POST", "/api/corvane/seed",
                         {"connectionString": connection_string, "provider": provider})


def planned_rows(plan: dict) -> dict[str, int]:
    """The rows per table of a seed plan or seed answer, in insert order."""
    return {entry["tableName"]: entry["rows"] for entry in plan["tableRowCounts"]}
