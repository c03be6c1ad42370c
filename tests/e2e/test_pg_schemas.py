"""Schemas of our own and the public clinical model against a real PostgreSQL: the stand-in's SQL
export loads with the schema's own DDL (types, CHECK rules, composite and unique keys in
force), and the loaded rows keep the date checks made from the schema (date_checks.py)."""

from __future__ import annotations

from pathlib import Path

import pytest

from date_checks import date_checks, violations
from pg_cluster import load_export
from population_bridge import planned_rows

REPO = Path(__file__).resolve().parents[2]
PUBLIC_DDL = REPO / "tests" / "fixtures" / "ddl" / "public" / "omop-cdm-5.4-postgresql.sql"
PATIENTS = 1000

# Keys of several types, short codes, checks, and types that hold no plain text.
VALUES_DDL = """
CREATE TABLE patients (id INT PRIMARY KEY, mrn VARCHAR(20) NOT NULL UNIQUE,
  sex CHAR(1) NOT NULL CHECK (sex IN ('M', 'F')), birth_date DATE NOT NULL,
  nickname VARCHAR(30), weight NUMERIC(4,1) CHECK (weight > 0 AND weight < 300),
  payload JSONB, waited INTERVAL, address INET);
CREATE TABLE sites (code CHAR(5) PRIMARY KEY, name VARCHAR(6) NOT NULL UNIQUE,
  kind SMALLINT NOT NULL CHECK (kind BETWEEN 1 AND 3));
CREATE TABLE readings (taken_at TIMESTAMP NOT NULL, seq SMALLINT NOT NULL,
  patient_id INT NOT NULL REFERENCES patients (id), site_code CHAR(5) REFERENCES sites (code),
  grade VARCHAR(4) CHECK (grade IN ('low', 'high')), PRIMARY KEY (taken_at, seq));
CREATE TABLE vitals (patient_id INT NOT NULL REFERENCES patients (id),
  measured_at TIMESTAMP NOT NULL, pulse SMALLINT CHECK (pulse >= 30),
  PRIMARY KEY (patient_id, measured_at));
CREATE TABLE orders (patient_id INT NOT NULL REFERENCES patients (id), seq SMALLINT NOT NULL,
  placed_on DATE NOT NULL, PRIMARY KEY (patient_id, seq));
"""

# Spans of pairs of date columns, rows within them, deaths and birth fields.
SPANS_DDL = (Path(__file__).resolve().parents[1] / "fixtures/ddl/hospital_spans.sql").read_text()

# Named schemas, quoted mixed-case names, a cycle, a junction and composite keys.
KEYS_DDL = (Path(__file__).resolve().parents[1] / "fixtures/ddl/clinic_billing_keys.sql").read_text()

# Checks that the schema must give, so that the checks are not silently empty.
EXPECTED_CHECKS = {
    "spans": ["icustays.outtime after admissions.dischtime",
              "claims.service_to after coverages.effective_to",
              "labevents.charttime after admissions.dischtime",
              "labevents.charttime after icustays.outtime",
              "death: a patient dies more than once", "claims.service_from after death",
              "month of birth out of 1-12", "year of birth other than birth_datetime's"],
    "values": ["readings.taken_at before birth"],
    "keys": ["clinic.visits: discharged_at before admitted_at",
             "clinic.readings.taken_at before clinic.visits.admitted_at",
             "clinic.readings.taken_at after clinic.visits.discharged_at",
             "billing.claims.service_from after clinic.visits.discharged_at",
             "billing.claims.service_to after billing.coverages.effective_to"],
    "public": ["visit_detail.visit_detail_end_date after visit_occurrence.visit_end_date",
               "death: a patient dies more than once", "measurement.measurement_date after a "
               "death of death", "year of birth other than birth_datetime's",
               "condition_occurrence.condition_start_date before concept.valid_start_date",
               "condition_occurrence.condition_start_date after concept.valid_end_date"],
}


@pytest.fixture(scope="module")
def loaded(bridge_alone, pg):
    """Per schema: a job of PATIENTS patients, its SQL export loaded, and the checks."""
    made: dict = {}

    def load(name: str):
        if name not in made:
            ddl = {"values": VALUES_DDL, "spans": SPANS_DDL, "keys": KEYS_DDL}.get(name) or PUBLIC_DDL.read_text()
            bridge_alone.upload_ddl(ddl)
            schema = bridge_alone.call("GET", "/api/corvane/schema").data
            job = bridge_alone.generate(PATIENTS)
            rows = planned_rows(bridge_alone.dry_run(pg.connection_string("unused")))
            files = bridge_alone.download(job, "sql")
            made[name] = (load_export(pg, ddl, files, list(rows), stem=name), rows, schema)
        return made[name]

    return load


@pytest.mark.parametrize("name", ["values", "spans", "keys", "public"])
def test_an_export_loads_with_its_ddl_and_its_dates_hold(pg, loaded, name):
    result, rows, schema = loaded(name)
    assert result.ok, result.errors
    assert pg.row_counts(result.database, list(rows)) == rows
    checks = date_checks(schema)
    labels = {check.label for check in checks}
    assert set(EXPECTED_CHECKS[name]) <= labels, "\n".join(sorted(labels))
    assert violations(pg, result.database, checks) == {}


BROKEN_DDL = """
CREATE TABLE patients (id INT PRIMARY KEY, birth_date DATE NOT NULL, year_of_birth INT);
CREATE TABLE admissions (id INT PRIMARY KEY, patient_id INT NOT NULL REFERENCES patients (id),
  admittime TIMESTAMP NOT NULL, dischtime TIMESTAMP NOT NULL);
CREATE TABLE icustays (id INT PRIMARY KEY, admission_id INT NOT NULL REFERENCES admissions (id),
  intime TIMESTAMP NOT NULL, outtime TIMESTAMP NOT NULL);
CREATE TABLE death (patient_id INT NOT NULL REFERENCES patients (id), death_date DATE NOT NULL);
"""
BROKEN_ROWS = """
INSERT INTO patients VALUES (1, '1980-05-01', 1981);
INSERT INTO admissions VALUES (1, 1, '2025-03-01 10:00', '2025-02-27 10:00'),
  (2, 1, '1979-01-01 10:00', '1979-01-02 10:00');
INSERT INTO icustays VALUES (1, 2, '1979-01-01 12:00', '1979-01-05 12:00');
INSERT INTO death VALUES (1, '2024-01-01'), (1, '2024-02-01');
"""


def test_the_date_checks_count_what_breaks_them(bridge_alone, pg):
    bridge_alone.upload_ddl(BROKEN_DDL)
    schema = bridge_alone.call("GET", "/api/corvane/schema").data
    result = load_export(pg, BROKEN_DDL, {"rows.sql": BROKEN_ROWS}, [], stem="broken")
    assert result.ok, result.errors
    assert violations(pg, result.database, date_checks(schema)) == {
        "admissions: dischtime before admittime": 1,
        "admissions.admittime before birth": 1,
        "admissions.dischtime before birth": 1,
        "icustays.outtime after admissions.dischtime": 1,
        "death: a patient dies more than once": 1,
        "admissions.admittime after a death of death": 2,
        "admissions.dischtime after a death of death": 2,
        "year of birth other than birth_date's": 1,
    }
