"""The stand-in's SQL and CSV exports against a real PostgreSQL: each loads into a fresh
database that holds the schema's own DDL, in one transaction with every constraint in force,
and the database then holds the rows the job planned. The loading check itself reports a child
written before its parent and keeps nothing of a failed load."""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

import pytest

from pg_cluster import load_export
from population_bridge import planned_rows, sample_ddl

REPO = Path(__file__).resolve().parents[2]
PUBLIC_DDL = REPO / "tests" / "fixtures" / "ddl" / "public" / "omop-cdm-5.4-postgresql.sql"
PATIENTS = 1000
SAMPLES = ["clinic-demo", "hospital-ehr", "claims-billing"]


@dataclass
class Export:
    ddl: str
    rows: dict[str, int]  # the job's plan, in insert order
    files: dict[str, dict[str, str]]  # format -> file name -> text, in listed order


@pytest.fixture(scope="module")
def export_of(bridge_alone, pg):
    """One job of PATIENTS patients per schema, with its SQL and CSV downloads."""
    made: dict[str, Export] = {}

    def export(schema: str) -> Export:
        if schema not in made:
            if schema == "public":
                ddl = PUBLIC_DDL.read_text()
                bridge_alone.upload_ddl(ddl)
            else:
                ddl = sample_ddl(schema)
                bridge_alone.use_library(schema)
            job = bridge_alone.generate(PATIENTS)
            # The dry run contacts no database: any well-formed target gives the plan.
            plan = bridge_alone.dry_run(pg.connection_string("unused"))
            made[schema] = Export(ddl, planned_rows(plan),
                                  {f: bridge_alone.download(job, f) for f in ("sql", "csv")})
        return made[schema]

    return export


@pytest.mark.parametrize("fmt", ["sql", "csv"])
@pytest.mark.parametrize("sample", SAMPLES)
def test_a_sample_export_loads_whole_with_its_own_ddl(pg, export_of, sample, fmt):
    export = export_of(sample)
    loaded = load_export(pg, export.ddl, export.files[fmt], list(export.rows), stem=sample)
    assert loaded.ok, loaded.errors
    assert pg.row_counts(loaded.database, list(export.rows)) == export.rows
    assert sum(export.rows.values()) > PATIENTS


@pytest.fixture(scope="module")
def public_export(export_of) -> Export:
    return export_of("public")


@pytest.mark.parametrize("fmt", ["sql", "csv"])
def test_the_public_clinical_model_loads_whole_with_its_own_ddl(pg, public_export, fmt):
    loaded = load_export(pg, public_export.ddl, public_export.files[fmt],
                         list(public_export.rows), stem="public")
    assert loaded.ok, loaded.errors
    assert pg.row_counts(loaded.database, list(public_export.rows)) == public_export.rows


PARENT_AND_CHILD = """
CREATE TABLE parent (id integer PRIMARY KEY);
CREATE TABLE child (id integer PRIMARY KEY, parent_id integer NOT NULL REFERENCES parent (id));
"""

CHECK_CASES = [
    # name, files, tables in the files' order, what the error names ("" when it loads)
    ("parents first", {"p.sql": "INSERT INTO parent VALUES (1);\nINSERT INTO child VALUES (1, 1);\n"},
     ["parent", "child"], ""),
    ("a child first", {"p.sql": "INSERT INTO child VALUES (1, 1);\nINSERT INTO parent VALUES (1);\n"},
     ["parent", "child"], "child_parent_id_fkey"),
    ("a late fault keeps nothing",
     {"p.sql": "INSERT INTO parent VALUES (1);\nINSERT INTO child VALUES (1, 1);\n"
               "INSERT INTO child VALUES (2, 9);\n"},
     ["parent", "child"], "child_parent_id_fkey"),
    ("CSV in order", {"parent.csv": "id\r\n1\r\n", "child.csv": "id,parent_id\r\n1,1\r\n"},
     ["parent", "child"], ""),
    ("CSV child first", {"child.csv": "id,parent_id\r\n1,1\r\n", "parent.csv": "id\r\n1\r\n"},
     ["child", "parent"], "child_parent_id_fkey"),
]


@pytest.mark.parametrize("files, tables, error", [c[1:] for c in CHECK_CASES],
                         ids=[c[0] for c in CHECK_CASES])
def test_the_loading_check_reports_what_the_database_refuses(pg, files, tables, error):
    loaded = load_export(pg, PARENT_AND_CHILD, files, tables, stem="check")
    counts = pg.row_counts(loaded.database, ["parent", "child"])
    if not error:
        assert loaded.ok, loaded.errors
        assert counts == {"parent": 1, "child": 1}
    else:
        assert not loaded.ok
        assert error in loaded.errors
        assert counts == {"parent": 0, "child": 0}
