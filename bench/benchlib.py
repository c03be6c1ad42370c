"""Shared helpers of the benches: the short mode, the load average line, failing with a sentence,
and the temporary work folder that is removed however the bench ends.

A bench does `sys.path.insert(0, str(Path(__file__).resolve().parent))` and `import benchlib`.
"""

from __future__ import annotations

import atexit
import os
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path
from typing import Callable, Iterable, NoReturn, TypeVar

T = TypeVar("T")

SHORT_FLAG = "--short"


def short_mode() -> bool:
    """True when `--short` is among the arguments (first, last or anywhere)."""
    return SHORT_FLAG in sys.argv[1:]


def args() -> list[str]:
    """The command line arguments without the short-mode flag."""
    return [a for a in sys.argv[1:] if a != SHORT_FLAG]


def load_average() -> float | None:
    """The 1-minute load average now, or None where the system gives none."""
    try:
        return os.getloadavg()[0]
    except OSError:
        return None


def load() -> str:
    """The 1-minute load average, e.g. "load 1.23", to print beside a figure."""
    one = load_average()
    return "load ?" if one is None else f"load {one:.2f}"


def load_span(samples: Iterable[float | None]) -> str:
    """The load averages taken while a figure's samples were measured, e.g. "load 0.81-1.92"."""
    known = [value for value in samples if value is not None]
    if not known:
        return "load ?"
    low, high = min(known), max(known)
    return f"load {low:.2f}" if f"{low:.2f}" == f"{high:.2f}" else f"load {low:.2f}-{high:.2f}"


def _exit_on_signal(signum: int, _frame) -> None:
    sys.exit(128 + signum)


def work_folder() -> Path:
    """A new temporary folder "corvane-bench-*", removed with everything in it when the bench
    exits: at its end, when it fails, on an exception, and on SIGTERM, SIGINT or SIGHUP."""
    folder = Path(tempfile.mkdtemp(prefix="corvane-bench-"))
    atexit.register(shutil.rmtree, folder, True)
    for signum in (signal.SIGTERM, signal.SIGHUP):
        if signal.getsignal(signum) is signal.SIG_DFL:
            signal.signal(signum, _exit_on_signal)
    return folder


def fail(sentence: str) -> NoReturn:
    """Ends the bench at once with a sentence on stderr and a non-zero exit."""
    name = os.path.basename(sys.argv[0]) or "bench"
    print(f"{name}: cannot measure: {sentence}", file=sys.stderr, flush=True)
    sys.exit(1)


def until(check: Callable[[], T], seconds: float, sentence: str, poll: float = 0.1) -> T:
    """Polls `check` until it answers a truthy value; after `seconds`, fails with `sentence`."""
    deadline = time.monotonic() + seconds
    while True:
        value = check()
        if value:
            return value
        if time.monotonic() > deadline:
            fail(sentence)
        time.sleep(poll)


def shader_count(cache: "os.PathLike[str] | str") -> int:
    """GL shaders in a profile's Mesa cache folder. A fresh profile's cache is empty, so each
    drawing state the engine meets first is compiled then, in the frame that draws it."""
    folder = os.path.join(cache, "mesa_shader_cache")
    return sum(len(files) for _, _, files in os.walk(folder))
