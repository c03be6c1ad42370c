"""The stand-in's FHIR bundles against an outside R4 validator (the R4 definitions through
tests/fhir/validate.mjs): the bundle of each sample, of the public clinical model and of a
hospital in named schemas holds no resource the validator finds an error in, and no reference
to a resource it does not hold."""

from __future__ import annotations

import json
import subprocess
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
VALIDATOR = REPO / "tests" / "fhir"
DDL = REPO / "tests" / "fixtures" / "ddl"
PATIENTS = 1000
VALIDATE_TIMEOUT_S = 900

SCHEMAS = {
    "clinic-demo": None,
    "hospital-ehr": None,
    "claims-billing": None,
    "public clinical model": DDL / "public" / "omop-cdm-5.4-postgresql.sql",
    "hospital in named schemas": DDL / "hospital_named_schemas.sql",
}


def validate(bundle: Path) -> dict:
    if not (VALIDATOR / "node_modules" / "@medplum" / "core").is_dir():
        pytest.fail(f"the FHIR validator is not installed in {VALIDATOR}: run scripts/install-deps")
    done = subprocess.run(["node", str(VALIDATOR / "validate.mjs"), str(bundle)],
                          capture_output=True, text=True, timeout=VALIDATE_TIMEOUT_S)
    assert done.returncode == 0, done.stderr
    return json.loads(done.stdout.splitlines()[-1])


@pytest.mark.parametrize("schema", list(SCHEMAS))
def test_the_fhir_bundle_holds_no_error_a_validator_finds(bridge_alone, tmp_path, schema):
    ddl_file = SCHEMAS[schema]
    if ddl_file is None:
        bridge_alone.use_library(schema)
    else:
        bridge_alone.upload_ddl(ddl_file.read_text())
    job = bridge_alone.generate(PATIENTS, "fhir")
    files = bridge_alone.download(job, "fhir")
    assert list(files) == ["population.json"]
    bundle = tmp_path / "population.json"
    bundle.write_text(files["population.json"])
    report = validate(bundle)
    assert report["resources"] > PATIENTS
    assert report["errors"] == 0, json.dumps(report, indent=1)
