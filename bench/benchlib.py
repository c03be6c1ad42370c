"""Shared helpers of the benches: the short mode, the load average line, failing with a sentence.

A bench does `sys.path.insert(0, str(Path(__file__).resolve().parent))` and `import benchlib`.
"""

from __future__ import annotations

import os
import sys
import time
from typing import Callable, NoReturn, TypeVar

T = TypeVar("T")

SHORT_FLAG = "--short"


def short_mode() -> bool:
    """True when `--short` is among the arguments (first, last or anywhere)."""
    return SHORT_FLAG in sys.argv[1:]


def args() -> list[str]:
    """The command line arguments without the short-mode flag."""
    return [a for a in sys.argv[1:] if a != SHORT_FLAG]


def load() -> str:
    """The 1-minute load average, e.g. "load 1.23", to print beside a figure."""
    try:
        one, _, _ = os.getloadavg()
    except OSError:
        return "load ?"
    return f"load {one:.2f}"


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
