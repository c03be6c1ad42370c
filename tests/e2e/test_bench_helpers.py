"""The benches' own helpers: bursts told from idle load, the work folder removed however a bench
ends, and the embedded front end read back and served to MiniBrowser byte for byte."""

from __future__ import annotations

import http.client
import importlib.machinery
import importlib.util
import subprocess
import sys
import textwrap
from pathlib import Path

import pytest

BENCH = Path(__file__).resolve().parents[2] / "bench"
sys.path.insert(0, str(BENCH))
import loopback_pages  # noqa: E402


def _bench_module(name: str):
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), str(BENCH / name))
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    sys.modules[loader.name] = module
    loader.exec_module(module)
    return module


idle_cpu = _bench_module("idle-cpu")


def _samples(per_sample_ms: list[float]) -> list:
    """Samples of SAMPLE_S each, all of the CPU in the web process."""
    return [idle_cpu.Sample(idle_cpu.SAMPLE_S, {**{k: 0.0 for k in idle_cpu.KINDS},
                                                "web process": ms / 1000})
            for ms in per_sample_ms]


WINDOW = int(idle_cpu.WINDOW_S / idle_cpu.SAMPLE_S)


def _with(base_ms: float, at: dict[int, float]) -> list[float]:
    return [at.get(i, base_ms) for i in range(WINDOW)]


@pytest.mark.parametrize("name, per_sample_ms, steady, bursts", [
    # 1 % of a core and one garbage collection of 60 ms: the collection is set apart.
    ("one collection", _with(1.0, {70: 60.0}), 1.0, [60.0]),
    # The same slice split across two samples is still one burst.
    ("collection across two samples", _with(1.0, {70: 30.0, 71: 30.0}), 1.0, [60.0]),
    # Constant load is never a burst, however high.
    ("constant load", _with(30.0, {}), 30.0, []),
    # A second of high load is still a burst; a longer run is the route's own load.
    ("long run", _with(0.0, {i: 50.0 for i in range(20, 40)}), 50.0 * 20 / WINDOW, []),
    # Small slices under the burst size stay in the figure.
    ("small slices", _with(0.0, {i: 15.0 for i in range(0, WINDOW, 10)}), 1.5, []),
    # Periodic 40 ms slices twice a second: only the allowed few are set apart.
    ("periodic slices", _with(0.0, {i: 40.0 for i in range(0, WINDOW, 5)}),
     100.0 * 40 * 36 / 1000 / ((WINDOW - 4) * idle_cpu.SAMPLE_S), [40.0] * 4),
])
def test_bursts_are_set_apart_from_steady_load(name, per_sample_ms, steady, bursts):
    idle = idle_cpu.split_bursts(_samples(per_sample_ms))
    assert idle.steady_total == pytest.approx(steady, rel=0.02), name
    assert sorted(round(cpu) for _, cpu in idle.bursts) == sorted(bursts), name


@pytest.mark.parametrize("ending, code", [
    ("pass", 0),
    ("benchlib.fail('no figure')", 1),
    ("raise RuntimeError('broken')", 1),
    ("os.kill(os.getpid(), signal.SIGTERM); time.sleep(30)", 128 + 15),
])
def test_work_folder_is_removed_however_the_bench_ends(tmp_path, ending, code):
    script = textwrap.dedent(f"""
        import os, signal, sys, time
        sys.path.insert(0, {str(BENCH)!r})
        import benchlib
        folder = benchlib.work_folder()
        (folder / "profile").mkdir()
        (folder / "profile" / "file").write_text("x")
        print(folder, flush=True)
        {ending}
    """)
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=20, env={"TMPDIR": str(tmp_path), "PATH": "/usr/bin:/bin"})
    assert run.returncode == code, run.stderr
    folder = Path(run.stdout.strip())
    assert folder.name.startswith("corvane-bench-") and folder.parent == tmp_path
    assert not folder.exists()


def test_embedded_files_are_the_build_output_byte_for_byte(build_dir, tmp_path):
    site = tmp_path / "out"
    (site / "assets").mkdir(parents=True)
    files = {"/index.html": b'<!DOCTYPE html><script>"?\\"</script>',
             "/assets/bytes.bin": bytes(range(256)) * 50,
             "/assets/\u00e9t\u00e9.js": "export const quote = '\"??=\"';\n".encode(),
             "/assets/empty.css": b""}
    for path, body in files.items():
        (site / path.lstrip("/")).write_bytes(body)
    build = tmp_path / "build"
    (build / "generated").mkdir(parents=True)
    subprocess.run([str(build_dir / "embed_assets"), str(site),
                    str(build / "generated" / "embedded_assets.cpp")], check=True, timeout=60)
    assert loopback_pages.embedded_files(build) == files


def test_embedded_files_without_a_table_say_why(tmp_path):
    assert "cannot be read" in loopback_pages.embedded_files(tmp_path)


def test_page_server_answers_on_one_connection_and_takes_reports():
    server = loopback_pages.PageServer({"/": b"<p>home</p>", "/a.js": b"x" * 70_000})
    try:
        connection = http.client.HTTPConnection("127.0.0.1", int(server.base.rsplit(":", 1)[1]))
        answers = []
        for method, path, body in (("GET", "/", None), ("GET", "/a.js?v=1", None),
                                   ("POST", "/__report", b'{"paint": 12.5}'),
                                   ("GET", "/missing.js", None)):
            connection.request(method, path, body=body)
            answer = connection.getresponse()
            answers.append((answer.status, answer.getheader("Content-Type"), len(answer.read())))
        assert answers == [(200, "text/html; charset=utf-8", 11), (200, "text/javascript", 70_000),
                           (204, "text/plain", 0), (404, "text/plain", 9)]
        assert server.reports.get(timeout=5) == {"paint": 12.5}
        assert server.requested == ["/", "/a.js", "/missing.js"]
        connection.close()
    finally:
        server.stop()
