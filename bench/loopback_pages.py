"""The program's embedded front end served to MiniBrowser over loopback HTTP, from memory.

The build embeds the front end as a generated C++ table (build/generated/embedded_assets.cpp,
written by tools/embed_assets): each file brotli-compressed in a string literal. `embedded_files`
reads that table and decompresses each file with libbrotlidec, so MiniBrowser gets the very bytes
the program serves itself. `PageServer` answers them over HTTP/1.1 with keep-alive and Nagle off,
each answer written in one piece from memory: a floor that costs the engine as little as loopback
can, unlike a server that reads files and writes headers line by line.
"""

from __future__ import annotations

import asyncio
import ctypes
import ctypes.util
import json
import queue
import re
import socket
import threading
from pathlib import Path

CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript",
                 ".mjs": "text/javascript", ".css": "text/css", ".json": "application/json",
                 ".svg": "image/svg+xml", ".png": "image/png", ".ico": "image/x-icon",
                 ".woff2": "font/woff2", ".woff": "font/woff", ".txt": "text/plain"}

# One entry of the generated table: the path's comment, then the data's adjacent literals.
_ENTRY = re.compile(r'^// ("(?:[^"\\]|\\[0-7]{3})*")\nconstexpr char kData\d+\[\] =\n'
                    r'((?:\s*"(?:[^"\\]|\\[0-7]{3})*")+);', re.MULTILINE)
_LITERAL = re.compile(r'"((?:[^"\\]|\\[0-7]{3})*)"')
_OCTAL = re.compile(rb"\\([0-7]{3})")


def _literal_bytes(text: str) -> bytes:
    raw = b"".join(part.encode("latin-1") for part in _LITERAL.findall(text))
    return _OCTAL.sub(lambda m: bytes([int(m.group(1), 8)]), raw)


def _brotli_decoder():
    name = ctypes.util.find_library("brotlidec")
    if name is None:
        return None
    library = ctypes.CDLL(name)
    decompress = library.BrotliDecoderDecompress
    decompress.restype = ctypes.c_int
    decompress.argtypes = [ctypes.c_size_t, ctypes.c_char_p, ctypes.POINTER(ctypes.c_size_t),
                           ctypes.c_char_p]
    return decompress


def _decompress(decompress, data: bytes) -> bytes | None:
    capacity = max(1 << 16, 16 * len(data))
    for _ in range(8):
        out = ctypes.create_string_buffer(capacity)
        size = ctypes.c_size_t(capacity)
        if decompress(len(data), data, ctypes.byref(size), out) == 1 and size.value < capacity:
            return out.raw[:size.value]
        capacity *= 4
    return None


def embedded_files(build: Path) -> dict[str, bytes] | str:
    """The program's embedded files by path ("/index.html"), or a sentence saying why not."""
    table = build / "generated" / "embedded_assets.cpp"
    try:
        text = table.read_text(encoding="latin-1")
    except OSError as error:
        return f"the embedded asset table {table} cannot be read ({error.strerror})"
    decompress = _brotli_decoder()
    if decompress is None:
        return "libbrotlidec is not installed, so the embedded assets cannot be decompressed"
    files = {}
    for match in _ENTRY.finditer(text):
        path = _literal_bytes(match.group(1)).decode("utf-8")
        body = _decompress(decompress, _literal_bytes(match.group(2)))
        if body is None:
            return f"the embedded asset {path} does not decompress"
        files[path] = body
    if "/index.html" not in files:
        return f"the embedded asset table {table} holds no /index.html"
    return files


def content_type(path: str) -> str:
    """By the file's ending; a folder's path ("/") is its index page."""
    suffix = ".html" if path.endswith("/") else Path(path).suffix
    return CONTENT_TYPES.get(suffix, "application/octet-stream")


class PageServer:
    """Answers GET for `files` (path -> bytes) and takes POST /__report bodies (JSON) into
    `reports`. Every path asked for is appended to `requested`. Runs on a thread of its own."""

    def __init__(self, files: dict[str, bytes]):
        self.files = files
        self.requested: list[str] = []
        self.reports: queue.Queue[dict] = queue.Queue()
        self._loop = asyncio.new_event_loop()
        started = threading.Event()
        self._thread = threading.Thread(target=self._run, args=(started,), daemon=True)
        self._thread.start()
        started.wait()
        self.base = f"http://127.0.0.1:{self._port}"

    def _run(self, started: threading.Event) -> None:
        asyncio.set_event_loop(self._loop)
        self._server = self._loop.run_until_complete(
            asyncio.start_server(self._client, "127.0.0.1", 0))
        self._port = self._server.sockets[0].getsockname()[1]
        started.set()
        self._loop.run_forever()
        self._server.close()
        self._loop.run_until_complete(self._server.wait_closed())
        self._loop.close()

    def stop(self) -> None:
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(10)

    def _answer(self, method: str, path: str, body: bytes) -> tuple[int, str, bytes]:
        if method == "POST" and path == "/__report":
            try:
                self.reports.put(json.loads(body))
            except ValueError:
                return 400, "text/plain", b""
            return 204, "text/plain", b""
        self.requested.append(path)
        found = self.files.get(path)
        if method != "GET" or found is None:
            return 404, "text/plain", b"not found"
        return 200, content_type(path), found

    async def _client(self, reader: asyncio.StreamReader, writer: asyncio.StreamWriter) -> None:
        writer.get_extra_info("socket").setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            while True:
                head = (await reader.readuntil(b"\r\n\r\n")).decode("latin-1").split("\r\n")
                method, target, _ = head[0].split(" ", 2)
                headers = dict(line.split(":", 1) for line in head[1:] if ":" in line)
                length = next((int(v) for k, v in headers.items()
                               if k.strip().lower() == "content-length"), 0)
                body = await reader.readexactly(length) if length else b""
                status, kind, payload = self._answer(method, target.split("?")[0], body)
                reason = {200: "OK", 204: "No Content", 400: "Bad Request"}.get(status, "Not Found")
                writer.write(f"HTTP/1.1 {status} {reason}\r\nContent-Type: {kind}\r\n"
                             f"Content-Length: {len(payload)}\r\n\r\n".encode() + payload)
                await writer.drain()
        except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError,
                ValueError):
            pass
        finally:
            writer.close()
