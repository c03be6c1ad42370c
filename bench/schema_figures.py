"""Figures per schema for a closing note: rows, load errors of the SQL and CSV exports into a
private PostgreSQL with the schema's own DDL, date violations, FHIR errors of the outside
validator, and the generation and SQL download times.

    CORVANE_BUILD_DIR=build python3 bench/schema_figures.py [--counts 1000,100000]

The stand-in Bridge and the cluster are started here and stopped at the end."""

from __future__ import annotations

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))

import harness  # noqa: E402
import pg_cluster  # noqa: E402
from date_checks import date_checks, violations  # noqa: E402
from population_bridge import PopulationBridge, planned_rows, sample_ddl  # noqa: E402

DDL = REPO / "tests" / "fixtures" / "ddl"

# Named schemas, composite keys of several types, short text keys, a cycle, quoted names and a
# junction of two foreign keys.
OWN_DDL = """
CREATE SCHEMA clinic;
CREATE SCHEMA billing;
CREATE TABLE clinic.wards (code CHAR(3) PRIMARY KEY, name VARCHAR(40) NOT NULL,
  head_nurse_id INT);
CREATE TABLE clinic.nurses (id SERIAL PRIMARY KEY, ward_code CHAR(3) NOT NULL
  REFERENCES clinic.wards (code), name VARCHAR(60) NOT NULL);
ALTER TABLE clinic.wards ADD FOREIGN KEY (head_nurse_id) REFERENCES clinic.nurses (id);
CREATE TABLE clinic."Patients" ("PatientId" SERIAL PRIMARY KEY, mrn VARCHAR(12) NOT NULL UNIQUE,
  birth_date DATE NOT NULL, sex CHAR(1) CHECK (sex IN ('M', 'F')), deceased_date DATE);
CREATE TABLE clinic.patient_nurse ("PatientId" INT NOT NULL REFERENCES clinic."Patients",
  nurse_id INT NOT NULL REFERENCES clinic.nurses (id), PRIMARY KEY ("PatientId", nurse_id));
CREATE TABLE clinic.visits ("PatientId" INT NOT NULL REFERENCES clinic."Patients",
  visit_no SMALLINT NOT NULL, admitted_at TIMESTAMP NOT NULL, discharged_at TIMESTAMP,
  ward_code CHAR(3) REFERENCES clinic.wards (code), PRIMARY KEY ("PatientId", visit_no));
CREATE TABLE clinic.readings (taken_at TIMESTAMP NOT NULL, site CHAR(2) NOT NULL,
  "PatientId" INT NOT NULL, visit_no SMALLINT NOT NULL, pulse SMALLINT CHECK (pulse > 20),
  PRIMARY KEY (taken_at, site),
  FOREIGN KEY ("PatientId", visit_no) REFERENCES clinic.visits ("PatientId", visit_no));
CREATE TABLE billing.plans (plan_code VARCHAR(4) PRIMARY KEY, name VARCHAR(40) NOT NULL,
  valid_from DATE NOT NULL, valid_to DATE NOT NULL);
CREATE TABLE billing.coverages (id BIGINT NOT NULL, "PatientId" INT NOT NULL
  REFERENCES clinic."Patients", plan_code VARCHAR(4) NOT NULL REFERENCES billing.plans,
  effective_from DATE NOT NULL, effective_to DATE NOT NULL);
CREATE SEQUENCE billing.coverages_id_seq;
ALTER TABLE ONLY billing.coverages ALTER COLUMN id SET DEFAULT
  nextval('billing.coverages_id_seq'::regclass);
ALTER TABLE ONLY billing.coverages ADD CONSTRAINT coverages_pkey PRIMARY KEY (id);
CREATE TABLE billing.claims (id SERIAL PRIMARY KEY, coverage_id BIGINT NOT NULL
  REFERENCES billing.coverages (id), "PatientId" INT NOT NULL, visit_no SMALLINT NOT NULL,
  service_from DATE NOT NULL, service_to DATE NOT NULL, amount NUMERIC(10,2),
  FOREIGN KEY ("PatientId", visit_no) REFERENCES clinic.visits ("PatientId", visit_no));
"""


def schemas() -> dict[str, tuple[str | None, str]]:
    """name: (library sample or None, DDL)."""
    return {
        "clinic-demo": ("clinic-demo", sample_ddl("clinic-demo")),
        "hospital-ehr": ("hospital-ehr", sample_ddl("hospital-ehr")),
        "claims-billing": ("claims-billing", sample_ddl("claims-billing")),
        "public model": (None, (DDL / "public" / "omop-cdm-5.4-postgresql.sql").read_text()),
        "hospital_named_schemas": (None, (DDL / "hospital_named_schemas.sql").read_text()),
        "own (keys, cycle)": (None, OWN_DDL),
    }


def fhir_errors(bridge: PopulationBridge, count: int) -> int | str:
    validator = REPO / "tests" / "fhir" / "validate.mjs"
    job = bridge.generate(count, "fhir")
    files = bridge.download(job, "fhir")
    with tempfile.TemporaryDirectory() as folder:
        bundle = Path(folder) / "population.json"
        bundle.write_text(files["population.json"])
        done = subprocess.run(["node", str(validator), str(bundle)], capture_output=True,
                              text=True, timeout=1800)
    if done.returncode != 0:
        return "validator failed"
    return json.loads(done.stdout.splitlines()[-1])["errors"]


def measure(bridge, cluster, name, sample, ddl, counts, load_at) -> list[dict]:
    if sample:
        bridge.use_library(sample)
    else:
        bridge.upload_ddl(ddl)
    schema = bridge.call("GET", "/api/corvane/schema").data
    figures = []
    for count in counts:
        row = {"schema": name, "patients": count}
        started = time.monotonic()
        job = bridge.generate(count)
        row["generate_s"] = round(time.monotonic() - started, 2)
        started = time.monotonic()
        sql = bridge.download(job, "sql")
        row["sql_download_s"] = round(time.monotonic() - started, 2)
        rows = planned_rows(bridge.dry_run(cluster.connection_string("unused")))
        row["rows"] = sum(rows.values())
        if count <= load_at:
            stem = "".join(c if c.isalnum() else "_" for c in name)
            loaded = pg_cluster.load_export(cluster, ddl, sql, list(rows), stem=f"{stem}_sql")
            row["sql_load"] = "ok" if loaded.ok else loaded.errors.strip().splitlines()[-1]
            if loaded.ok:
                row["date_violations"] = sum(
                    violations(cluster, loaded.database, date_checks(schema)).values())
            csv_files = bridge.download(job, "csv")
            loaded = pg_cluster.load_export(cluster, ddl, csv_files, list(rows),
                                            stem=f"{stem}_csv")
            row["csv_load"] = "ok" if loaded.ok else loaded.errors.strip().splitlines()[-1]
            row["fhir_errors"] = fhir_errors(bridge, count)
        figures.append(row)
        print(json.dumps(row), flush=True)
    return figures


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--counts", default="1000,100000")
    parser.add_argument("--load-at", type=int, default=1000,
                        help="load, check and validate only up to this many patients")
    parser.add_argument("--only", default="", help="a schema name")
    args = parser.parse_args()
    counts = [int(c) for c in args.counts.split(",")]
    build = Path(os.environ.get("CORVANE_BUILD_DIR", REPO / "build")).resolve()
    bridge = PopulationBridge(harness.bridge_binary(build))
    cluster = pg_cluster.Cluster()
    try:
        for name, (sample, ddl) in schemas().items():
            if not args.only or args.only == name:
                measure(bridge, cluster, name, sample, ddl, counts, args.load_at)
    finally:
        cluster.stop()
        bridge.stop()


if __name__ == "__main__":
    main()
