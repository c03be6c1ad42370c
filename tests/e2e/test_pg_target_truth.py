"""The seed plan tells the truth of the target it names: a dry run reads a PostgreSQL target's
tables and fails the foreign keys whose tables it lacks; a job's validation errors are the rows
that break the schema's constraints; a cleanup after a seed removes exactly the rows the seed
wrote, in one transaction, and says how many. No answer and no line of the Bridge's output holds
the connection string or any part of it that says where or as whom."""

from __future__ import annotations

import urllib.parse
from pathlib import Path

from pg_cluster import TEST_USER
from population_bridge import planned_rows, sample_ddl

PATIENTS = 200


def assert_nothing_leaked(pg, bridge, text: str, connection_string: str) -> None:
    for secret in [connection_string, pg.password, TEST_USER]:
        assert secret not in text, f"the answer holds {secret!r}: {text}"
        assert secret not in bridge.output(), f"the Bridge's output holds {secret!r}"


def cleanup(bridge, connection_string: str):
    query = urllib.parse.urlencode({"connectionString": connection_string, "provider": "postgres"})
    return bridge.call("DELETE", "/api/corvane/seed/cleanup?" + query)


def test_the_plan_reads_the_target_and_a_cleanup_removes_the_seed(pg, bridge_alone):
    bridge_alone.use_library("clinic-demo")
    job = bridge_alone.generate(PATIENTS)
    progress = bridge_alone.call("GET", f"/api/corvane/generate/{job}").data
    assert progress["validationErrorCount"] == 0, progress

    # A target without the encounters table.
    missing = pg.create_database("truth_missing")
    pg.psql(missing, "-c", sample_ddl("clinic-demo").split("CREATE TABLE encounters")[0])
    target = pg.connection_string(missing)
    answer = bridge_alone.call("POST", "/api/corvane/seed/dry-run",
                               {"connectionString": target, "provider": "postgres"})
    plan = answer.data
    assert plan["targetTables"] == ["patients"]
    [check] = plan["fkIntegrity"]
    assert (check["fromTable"], check["toTable"], check["passed"]) == (
        "encounters", "patients", False)
    assert check["violationCount"] == planned_rows(plan)["encounters"]
    assert_nothing_leaked(pg, bridge_alone, answer.text, target)

    # A target with every table.
    full = pg.create_database("truth_full")
    pg.psql(full, "-1", "-c", sample_ddl("clinic-demo"))
    pg.psql(full, "-c", "CREATE TABLE notes (id int PRIMARY KEY)")
    target = pg.connection_string(full, "url")
    plan = bridge_alone.dry_run(target)
    assert sorted(plan["targetTables"]) == ["encounters", "notes", "patients"]
    assert all(c["passed"] and c["violationCount"] == 0 for c in plan["fkIntegrity"]), plan
    rows = planned_rows(plan)

    # Nothing was seeded yet: nothing is removed, and it says so.
    refused = cleanup(bridge_alone, target)
    assert (refused.status, refused.body["error"]["code"]) == (409, "NOTHING_SEEDED"), refused.text

    seeded = bridge_alone.seed(target)
    assert seeded.status == 200, seeded.text
    assert pg.row_counts(full, list(rows)) == rows
    # A row of the user's own beside the seed's stays.
    pg.psql(full, "-c", "INSERT INTO notes VALUES (1)")

    removed = cleanup(bridge_alone, target)
    assert removed.status == 200, removed.text
    total = sum(rows.values())
    assert removed.data["removedRows"] == total
    assert planned_rows(removed.data) == {t: rows[t] for t in reversed(list(rows))}
    assert removed.data["message"] == (
        f"Removed {total} rows from {len(rows)} tables (PostgreSQL, in one transaction).")
    assert pg.row_counts(full, list(rows)) == {t: 0 for t in rows}
    assert pg.row_counts(full, ["notes"]) == {"notes": 1}
    again = cleanup(bridge_alone, target)
    assert again.body["error"]["code"] == "NOTHING_SEEDED", again.text
    for text in (seeded.text, removed.text, again.text):
        assert_nothing_leaked(pg, bridge_alone, text, target)


def test_a_cleanup_of_a_target_that_does_not_hold_the_seed_removes_nothing(pg, bridge_alone):
    bridge_alone.use_library("clinic-demo")
    bridge_alone.generate(PATIENTS, seed=41)
    seeded_db = pg.create_database("truth_seeded")
    other = pg.create_database("truth_other")
    for database in (seeded_db, other):
        pg.psql(database, "-1", "-c", sample_ddl("clinic-demo"))
    rows = planned_rows(bridge_alone.seed(pg.connection_string(seeded_db)).data)
    # The other database has the tables but none of the seed's rows.
    answer = cleanup(bridge_alone, pg.connection_string(other))
    assert answer.status == 409, answer.text
    assert answer.body["error"]["code"] == "SEED_NOT_FOUND"
    assert "0 of" in answer.body["error"]["message"]
    assert pg.row_counts(seeded_db, list(rows)) == rows


def test_a_cleanup_removes_a_seed_of_named_schemas_quoted_names_and_a_cycle(pg, bridge_alone):
    ddl = (Path(__file__).resolve().parents[1] / "fixtures/ddl/clinic_billing_keys.sql").read_text()
    bridge_alone.upload_ddl(ddl)
    bridge_alone.generate(PATIENTS)
    database = pg.create_database("truth_keys")
    pg.psql(database, "-1", "-c", ddl)
    target = pg.connection_string(database)
    rows = planned_rows(bridge_alone.dry_run(target))
    seeded = bridge_alone.seed(target)
    assert seeded.status == 200, seeded.text
    assert pg.row_counts(database, list(rows)) == rows
    removed = cleanup(bridge_alone, target)
    assert removed.status == 200, removed.text
    assert pg.row_counts(database, list(rows)) == {t: 0 for t in rows}
