"""Seeding a real PostgreSQL through the Bridge's seed API: the job's rows are written, in one
transaction, and the answer's rows per table are those the database then holds, the same rows
the SQL export holds. A seed the target refuses is rolled back whole and answers why; a target
that cannot be reached says so. No answer and no line of the Bridge's output holds the
connection string or any part of it that says where or as whom."""

from __future__ import annotations

import pytest

import harness
from pg_cluster import TEST_USER, load_export
from population_bridge import planned_rows, sample_ddl

PATIENTS = 1000
ROLLED_BACK = "Seeding PostgreSQL failed, so nothing was written (the transaction was rolled back): "


@pytest.fixture(scope="module")
def job_of(bridge_alone):
    """Makes the sample's job of PATIENTS patients the latest one, which a seed writes."""
    latest: list[str] = []
    jobs: dict[str, str] = {}

    def job(sample: str) -> str:
        if latest != [sample]:
            bridge_alone.use_library(sample)
            jobs[sample] = bridge_alone.generate(PATIENTS)
            latest[:] = [sample]
        return jobs[sample]

    return job


def digests(pg, database: str, tables: list[str]) -> dict[str, str]:
    """Each table's rows as one digest, whatever their order."""
    return {table: pg.query(database, f'SELECT md5(coalesce(string_agg(t::text, E\'\\n\' '
                                      f'ORDER BY t::text), \'\')) FROM "{table}" t')[0][0]
            for table in tables}


def assert_nothing_leaked(pg, bridge, answer_text: str, connection_string: str) -> None:
    secrets = [connection_string, pg.password, TEST_USER, str(pg.port), "127.0.0.1"]
    for secret in secrets:
        assert secret not in answer_text, f"the answer holds {secret!r}: {answer_text}"
    output = bridge.output()
    for secret in [connection_string, pg.password, TEST_USER]:
        assert secret not in output, f"the Bridge's output holds {secret!r}"


@pytest.mark.parametrize("sample, form", [("hospital-ehr", "pairs"), ("clinic-demo", "url")])
def test_a_seed_writes_the_jobs_rows_in_one_transaction(pg, bridge_alone, job_of, sample, form):
    job = job_of(sample)
    database = pg.create_database(f"seed_{sample}")
    pg.psql(database, "-1", "-c", sample_ddl(sample))
    target = pg.connection_string(database, form)

    answer = bridge_alone.seed(target)
    seeded = answer.data
    rows = planned_rows(seeded)
    assert pg.row_counts(database, list(rows)) == rows
    assert rows == planned_rows(bridge_alone.dry_run(target))
    assert seeded["message"] == (f"Seeded {sum(rows.values())} rows into {len(rows)} tables "
                                 "(PostgreSQL, written in one transaction).")
    assert all(check["passed"] for check in seeded["fkIntegrity"]), seeded["fkIntegrity"]

    # The rows are those of the SQL export.
    exported = load_export(pg, sample_ddl(sample), bridge_alone.download(job, "sql"), list(rows),
                           stem=f"export_{sample}")
    assert exported.ok, exported.errors
    assert digests(pg, database, list(rows)) == digests(pg, exported.database, list(rows))
    assert_nothing_leaked(pg, bridge_alone, answer.text, target)


def test_a_seed_the_target_refuses_is_rolled_back_whole(pg, bridge_alone, job_of):
    job_of("clinic-demo")
    # A target without the encounters table: the patients are written first, then undone.
    missing = pg.create_database("seed_missing_table")
    pg.psql(missing, "-c", sample_ddl("clinic-demo").split("CREATE TABLE encounters")[0])
    target = pg.connection_string(missing)
    answer = bridge_alone.seed(target)
    assert (answer.status, answer.body["success"]) == (502, False), answer.text
    assert answer.body["error"] == {
        "code": "SEED_FAILED", "message": ROLLED_BACK + 'relation "encounters" does not exist.'}
    assert "data" not in answer.body
    assert pg.row_counts(missing, ["patients"]) == {"patients": 0}
    assert_nothing_leaked(pg, bridge_alone, answer.text, target)

    # A second seed into a seeded target: the first one's rows stay as they were.
    full = pg.create_database("seed_twice")
    pg.psql(full, "-1", "-c", sample_ddl("clinic-demo"))
    target = pg.connection_string(full)
    first = planned_rows(bridge_alone.seed(target).data)
    before = digests(pg, full, list(first))
    again = bridge_alone.seed(target)
    assert again.status == 502, again.text
    assert again.body["error"]["code"] == "SEED_FAILED"
    assert again.body["error"]["message"].startswith(
        ROLLED_BACK + "duplicate key value violates unique constraint"), again.text
    assert pg.row_counts(full, list(first)) == first
    assert digests(pg, full, list(first)) == before
    assert_nothing_leaked(pg, bridge_alone, again.text, target)


def test_a_target_that_cannot_be_reached_says_so_without_its_settings(pg, bridge_alone, job_of):
    job_of("clinic-demo")
    database = pg.create_database("seed_unreached")
    pg.psql(database, "-1", "-c", sample_ddl("clinic-demo"))
    closed = harness.free_port()
    cases = [
        # connection string, what the message says after "Could not connect to the PostgreSQL
        # target: "
        (pg.connection_string(database).replace(pg.password, "wrong-" + pg.password[:8]),
         'password authentication failed for user "…".'),
        (pg.connection_string(database).replace(f"Port={pg.port}", f"Port={closed}"),
         "Connection refused."),
        (pg.connection_string("no_such_database_here"),
         'database "…" does not exist.'),
        (f"Host=127.0.0.1;Port={pg.port};Database={database};Username={TEST_USER}",
         "the server asks for a password, and the connection string gives none."),
        # libpq's own words on this URL would quote it.
        (f"postgresql://{TEST_USER}:%zz{pg.password}@127.0.0.1:{pg.port}/{database}",
         "the URL is not one that PostgreSQL reads."),
        (f"postgresql://{TEST_USER}@127.0.0.1:{pg.port}x/{database}",
         'invalid integer value "…" for connection option "port".'),
    ]
    for target, reason in cases:
        answer = bridge_alone.seed(target)
        assert answer.status == 502, answer.text
        assert answer.body["error"] == {
            "code": "TARGET_UNREACHABLE",
            "message": "Could not connect to the PostgreSQL target: " + reason}, target
        assert_nothing_leaked(pg, bridge_alone, answer.text, target)
    assert pg.row_counts(database, ["patients", "encounters"]) == {"patients": 0, "encounters": 0}

    refused = bridge_alone.seed("Host=127.0.0.1;Flavour=strawberry;Password=" + pg.password)
    assert refused.status == 400, refused.text
    assert refused.body["error"]["code"] == "INVALID_CONNECTION_STRING"
    assert "strawberry" not in refused.text and pg.password not in refused.text
