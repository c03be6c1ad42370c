"""A client of the engine's remote inspector (WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT in the
inspected program's environment): its web socket, the page target behind it, and the page's
protocol messages. Used to see every request a page makes, the program's own scheme included,
which the page's resource timing leaves out.
"""

from __future__ import annotations

import json
import re
import socket
import threading
import time
import urllib.request

from wsproto import ConnectionType, WSConnection
from wsproto.events import AcceptConnection, CloseConnection, Message, Ping, Request, TextMessage


def socket_path(port: int, seconds: float) -> str | None:
    """The web socket path of the first page the inspector server lists, or None."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=2) as answer:
                found = re.search(r"/socket/\d+/\d+/WebPage", answer.read().decode())
            if found:
                return found.group(0)
        except OSError:
            pass
        time.sleep(0.1)
    return None


class PageInspector:
    """One page's protocol: `call` sends a command to the page target and answers its result;
    every event of the page is kept in `events` (method, params, monotonic time of arrival)."""

    def __init__(self, port: int, path: str, seconds: float = 10):
        self._socket = socket.create_connection(("127.0.0.1", port), timeout=seconds)
        self._socket.settimeout(None)
        self._ws = WSConnection(ConnectionType.CLIENT)
        self._lock = threading.Condition()
        self._answers: dict[int, dict] = {}
        self._next_id = 0
        self._target: str | None = None
        self._closed = False
        self.events: list[tuple[str, dict, float]] = []
        self._send(self._ws.send(Request(host=f"127.0.0.1:{port}", target=path)))
        threading.Thread(target=self._read, daemon=True).start()
        with self._lock:
            if not self._lock.wait_for(lambda: self._target or self._closed, seconds):
                raise RuntimeError("the inspector named no page target")
            if self._target is None:
                raise RuntimeError("the inspector closed its socket")

    def _send(self, data: bytes) -> None:
        self._socket.sendall(data)

    def _read(self) -> None:
        text = ""
        try:
            while data := self._socket.recv(1 << 16):
                self._ws.receive_data(data)
                for event in self._ws.events():
                    if isinstance(event, TextMessage):
                        text += event.data
                        if event.message_finished:
                            self._take(json.loads(text))
                            text = ""
                    elif isinstance(event, Ping):
                        self._send(self._ws.send(event.response()))
                    elif isinstance(event, CloseConnection):
                        return
                    elif not isinstance(event, AcceptConnection):
                        continue
        except (OSError, ValueError):
            pass
        finally:
            with self._lock:
                self._closed = True
                self._lock.notify_all()

    def _take(self, message: dict) -> None:
        with self._lock:
            if message.get("method") == "Target.targetCreated":
                info = message["params"]["targetInfo"]
                if info.get("type") == "page":
                    self._target = info["targetId"]
            elif message.get("method") == "Target.dispatchMessageFromTarget":
                inner = json.loads(message["params"]["message"])
                if "id" in inner:
                    self._answers[inner["id"]] = inner
                else:
                    self.events.append((inner["method"], inner.get("params", {}),
                                        time.monotonic()))
            self._lock.notify_all()

    def call(self, method: str, params: dict | None = None, seconds: float = 10) -> dict:
        with self._lock:
            self._next_id += 1
            ident = self._next_id
        inner = json.dumps({"id": ident, "method": method, "params": params or {}})
        outer = {"id": ident, "method": "Target.sendMessageToTarget",
                 "params": {"targetId": self._target, "message": inner}}
        self._send(self._ws.send(Message(data=json.dumps(outer))))
        with self._lock:
            if not self._lock.wait_for(lambda: ident in self._answers or self._closed, seconds):
                raise RuntimeError(f"the inspector did not answer {method} within {seconds} s")
            if ident not in self._answers:
                raise RuntimeError(f"the inspector closed its socket before answering {method}")
            answer = self._answers.pop(ident)
        if "error" in answer:
            raise RuntimeError(f"the inspector refused {method}: {answer['error']}")
        return answer.get("result", {})

    def evaluate(self, expression: str):
        """The value of a page expression (JSON-serialisable)."""
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        return result.get("result", {}).get("value")

    def close(self) -> None:
        try:
            self._socket.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self._socket.close()
