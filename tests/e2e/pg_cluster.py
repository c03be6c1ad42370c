"""A private PostgreSQL cluster for tests, and the check that an export loads into it.

`Cluster` runs `initdb` into a temporary folder of its own and starts `postgres` on a free
loopback port (127.0.0.1 only, its Unix socket in that folder), with password (SCRAM) sign-in
for one test user whose password is made afresh. It answers once `pg_isready` says so, and
`stop()` ends the server (a fast shutdown) and removes the folder.

PostgreSQL refuses to run as root. Run as root (as CI is), the cluster belongs to the system's
`postgres` user, which Debian's package creates (else to `nobody`): the folder is handed to
that user and only the server runs as it; the tests, psql and the Bridge keep running as
themselves and reach the server over TCP with the password.

`load_export` is the loading check: a fresh database, the schema's own DDL, then the export
in one transaction with every constraint in force (`psql -1 -v ON_ERROR_STOP=1`; CSV files
through `\\copy` in their listed order)."""

from __future__ import annotations

import csv
import itertools
import os
import pwd
import re
import secrets
import shutil
import signal
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

import harness

TEST_USER = "corvane_test"
START_TIMEOUT_S = 120
STOP_TIMEOUT_S = 60
# A load at 100,000 patients on a loaded machine.
PSQL_TIMEOUT_S = 1800


def pg_bin() -> Path:
    """The newest of Debian's PostgreSQL binary folders, /usr/lib/postgresql/<version>/bin."""
    found = sorted((p for p in Path("/usr/lib/postgresql").glob("*/bin") if (p / "initdb").is_file()),
                   key=lambda p: int(p.parent.name) if p.parent.name.isdigit() else 0)
    if not found:
        raise RuntimeError("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb): "
                           "run scripts/install-deps")
    return found[-1]


def _server_user() -> pwd.struct_passwd | None:
    """Whom the server runs as: None for the current user, unless that is root."""
    if os.geteuid() != 0:
        return None
    for name in ("postgres", "nobody"):
        try:
            return pwd.getpwnam(name)
        except KeyError:
            continue
    raise RuntimeError("running as root, and neither a postgres nor a nobody user exists")


def quoted_name(name: str) -> str:
    """A table name for SQL: "schema"."table" for a name that carries its schema."""
    parts = name.split(".", 1)
    return ".".join('"' + part.replace('"', '""') + '"' for part in parts)


@dataclass
class LoadResult:
    database: str
    ok: bool
    errors: str  # what psql said on failure: the statement's place and the server's message


class Cluster:
    _databases = itertools.count(1)

    def __init__(self):
        self.bin = pg_bin()
        self.password = secrets.token_urlsafe(18)
        user = _server_user()
        # Another user's server must reach its folder: /tmp, which everyone may enter.
        self.root = Path(tempfile.mkdtemp(prefix="corvane-pg-", dir=None if user is None else "/tmp"))
        self.data = self.root / "data"
        self.process: subprocess.Popen | None = None
        self.port = 0
        self._as = {} if user is None else {"user": user.pw_uid, "group": user.pw_gid,
                                             "extra_groups": []}
        try:
            self._init(user)
            self._start()
        except BaseException:
            self.stop()
            raise

    def _init(self, user: pwd.struct_passwd | None) -> None:
        password_file = self.root / "password"
        password_file.write_text(self.password + "\n")
        if user is not None:
            os.chown(self.root, user.pw_uid, user.pw_gid)
            os.chown(password_file, user.pw_uid, user.pw_gid)
        subprocess.run([str(self.bin / "initdb"), "-D", str(self.data), "-U", TEST_USER,
                        f"--pwfile={password_file}", "--auth-host=scram-sha-256",
                        "--auth-local=scram-sha-256", "-E", "UTF8", "--no-locale", "--no-sync"],
                       check=True, capture_output=True, timeout=START_TIMEOUT_S, **self._as)
        password_file.unlink()

    def _start(self) -> None:
        # A port taken between the probe and the server's bind: another one, a few times.
        for _ in range(5):
            self.port = harness.free_port()
            log = open(self.root / "server.log", "ab")
            self.process = subprocess.Popen(
                [str(self.bin / "postgres"), "-D", str(self.data), "-p", str(self.port),
                 "-c", "listen_addresses=127.0.0.1", "-c", f"unix_socket_directories={self.root}",
                 # A throwaway cluster: no waiting for the disk.
                 "-c", "fsync=off", "-c", "synchronous_commit=off", "-c", "full_page_writes=off"],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                preexec_fn=harness._die_with_parent, **self._as)
            log.close()
            deadline = time.monotonic() + START_TIMEOUT_S
            while self.process.poll() is None and time.monotonic() < deadline:
                if self._answers():
                    return
                time.sleep(0.1)
            if self.process.poll() is None:
                raise RuntimeError(f"PostgreSQL did not answer within {START_TIMEOUT_S} s:\n"
                                   + self.server_log())
        raise RuntimeError("PostgreSQL did not start:\n" + self.server_log())

    def _answers(self) -> bool:
        return subprocess.run([str(self.bin / "pg_isready"), "-q", "-h", "127.0.0.1",
                               "-p", str(self.port), "-U", TEST_USER, "-d", "postgres"],
                              stdin=subprocess.DEVNULL, timeout=30).returncode == 0

    def server_log(self) -> str:
        log = self.root / "server.log"
        return log.read_text(errors="replace")[-4000:] if log.is_file() else ""

    def stop(self) -> None:
        """A fast shutdown (SIGINT, as `pg_ctl stop -m fast` sends), then the folder goes."""
        if self.process is not None and self.process.poll() is None:
            # The server's own processes outlive a killed postmaster: they go with it.
            workers = harness.descendants(self.process.pid)
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(STOP_TIMEOUT_S)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
            harness.kill_pids(harness.wait_gone(workers, STOP_TIMEOUT_S))
        shutil.rmtree(self.root, ignore_errors=True)

    # Connecting.

    def connection_string(self, database: str, form: str = "pairs") -> str:
        """What a user types into the Seed page: key=value pairs, or a URL."""
        if form == "url":
            return f"postgresql://{TEST_USER}:{self.password}@127.0.0.1:{self.port}/{database}"
        return (f"Host=127.0.0.1;Port={self.port};Database={database};Username={TEST_USER};"
                f"Password={self.password}")

    def psql(self, database: str, *args: str, timeout: float = PSQL_TIMEOUT_S,
             check: bool = True, cwd: Path | None = None) -> subprocess.CompletedProcess:
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "PGHOST": "127.0.0.1",
               "PGPORT": str(self.port), "PGUSER": TEST_USER, "PGPASSWORD": self.password,
               "PGDATABASE": database, "PGCONNECT_TIMEOUT": "30", "PGCLIENTENCODING": "UTF8"}
        done = subprocess.run([str(self.bin / "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", *args],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=timeout, cwd=cwd)
        if check and done.returncode != 0:
            raise RuntimeError(f"psql {' '.join(args)} failed:\n{done.stderr}")
        return done

    def query(self, database: str, sql: str) -> list[list[str]]:
        """The rows of a query, each a list of texts (NULL as "")."""
        out = self.psql(database, "-A", "-t", "-F", "\x1f", "-c", sql).stdout
        return [line.split("\x1f") for line in out.splitlines()]

    def create_database(self, stem: str = "db") -> str:
        name = f"{re.sub('[^a-z0-9_]', '_', stem.lower())}_{next(self._databases)}"
        self.psql("postgres", "-c", f'CREATE DATABASE "{name}"')
        return name

    def row_counts(self, database: str, tables: list[str]) -> dict[str, int]:
        if not tables:
            return {}
        sql = " UNION ALL ".join(f"SELECT {i}, count(*) FROM {quoted_name(t)}"
                                 for i, t in enumerate(tables))
        counts = {int(i): int(n) for i, n in self.query(database, sql)}
        return {table: counts[i] for i, table in enumerate(tables)}


# The psql script a CSV export lists last: it copies the files in order and sets what waits.
OWN_LOAD_SCRIPT = "load.sql"


def load_export(cluster: Cluster, ddl: str, files: dict[str, str], tables: list[str],
                stem: str = "load") -> LoadResult:
    """Loads a SQL or CSV export into a fresh database that holds the DDL.

    `files` is the export in its listed order. A CSV export that brings its own "load.sql" is
    loaded by that script from the files' folder, as a user would run it. Otherwise ".sql" files
    are run as they stand, and the ".csv" files are copied into `tables` (the tables in insert
    order), the n-th CSV file into the n-th table, its header naming the columns. All of it runs
    in one transaction."""
    database = cluster.create_database(stem)
    folder = Path(tempfile.mkdtemp(prefix="load-", dir=cluster.root))
    try:
        (folder / "schema.sql").write_text(ddl)
        applied = cluster.psql(database, "-1", "-f", str(folder / "schema.sql"), check=False)
        if applied.returncode != 0:
            return LoadResult(database, False, "the DDL does not apply:\n" + applied.stderr)
        if OWN_LOAD_SCRIPT in files and any(name.endswith(".csv") for name in files):
            for name, text in files.items():
                (folder / name).write_text(text)
            loaded = cluster.psql(database, "-f", OWN_LOAD_SCRIPT, check=False, cwd=folder)
            return LoadResult(database, loaded.returncode == 0, loaded.stderr[-4000:])
        lines, csv_tables = [], iter(tables)
        for index, (name, text) in enumerate(files.items()):
            path = folder / f"{index:03d}{Path(name).suffix}"
            path.write_text(text)
            if name.endswith(".csv"):
                table = next(csv_tables, None)
                if table is None:
                    return LoadResult(database, False, f"{name}: more CSV files than tables")
                header = next(csv.reader([text.split("\n", 1)[0].rstrip("\r")]))
                columns = ", ".join(quoted_name(c) for c in header)
                lines.append(f"\\copy {quoted_name(table)} ({columns}) FROM '{path}' "
                             "WITH (FORMAT csv, HEADER true)")
            else:
                lines.append(f"\\i '{path}'")
        (folder / "load.sql").write_text("\n".join(lines) + "\n")
        loaded = cluster.psql(database, "-1", "-f", str(folder / "load.sql"), check=False)
        return LoadResult(database, loaded.returncode == 0, loaded.stderr[-4000:])
    finally:
        shutil.rmtree(folder, ignore_errors=True)

