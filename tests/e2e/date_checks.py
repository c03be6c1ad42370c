"""Date checks of a loaded population, made from the schema as the Bridge reads it (its
`/api/corvane/schema` answer), so that they hold for any schema: each is a query that counts
the rows that break it.

- within a row, a span's end is not before its start (pairs of date columns such as
  valid_from / valid_to, start / end, admit / discharge, intime / outtime);
- a row that refers to another by a foreign key lies within the other's span: its dates are
  not before the span's start nor after its end (a prescription may run on after its visit);
- nothing of a patient is dated before their birth or after their death;
- a patient dies at most once, on the day their own row gives;
- the birth fields agree: year, month 1-12, day 1-31 and the birth date or time.
"""

from __future__ import annotations

from dataclasses import dataclass

from pg_cluster import quoted_name

SPAN_WORDS = [
    ("from", "to"), ("from", "until"), ("from", "thru"), ("from", "through"), ("start", "end"),
    ("start", "stop"), ("begin", "end"), ("admit", "disch"), ("admit", "discharge"),
    ("admission", "discharge"), ("admitted", "discharged"), ("in", "out"), ("effective", "termination"),
    ("effective", "expiration"), ("effective", "expiry"), ("effective", "end"),
    ("onset", "abatement"), ("onset", "resolution"), ("open", "close"), ("opened", "closed"),
    ("enroll", "disenroll"),
]
CHECKS_PER_QUERY = 40
DATED = ("date", "timestamp", "datetime", "smalldatetime", "datetimeoffset", "timestamptz")


@dataclass
class Check:
    label: str
    sql: str  # one row, one count


def _base(data_type: str) -> str:
    return data_type.lower().split("(")[0].split(" ")[0]


def _is_date_only(data_type: str) -> bool:
    return _base(data_type) == "date"


def _life_event(name: str) -> bool:
    name = name.lower()
    return "birth" in name or "death" in name or "deceased" in name or name == "dod"


class TableDates:
    def __init__(self, table: dict):
        self.name = table["name"]
        self.classification = table.get("classification", "")
        self.types = {c["name"]: c["dataType"] for c in table["columns"]}
        self.dated = [c["name"] for c in table["columns"] if _base(c["dataType"]) in DATED]
        lowered = {name.lower(): name for name in self.dated}
        self.pairs: list[tuple[str, str]] = []
        for end in self.dated:
            low = end.lower()
            for first, last in SPAN_WORDS:
                at = low.find(last)
                while at >= 0:
                    start = low[:at] + first + low[at + len(last):]
                    if (at == 0 or low[at - 1] == "_") and start in lowered:
                        self.pairs.append((lowered[start], end))
                    at = low.find(last, at + 1)
        self.ends = {end for _, end in self.pairs}
        self.events = [name for name in self.dated if not _life_event(name)]

    def moment(self, alias: str, column: str, as_date: bool) -> str:
        value = f"{alias}.{quoted_name(column)}"
        return f"({value})::date" if as_date else value

    def as_date(self, column: str, other: "TableDates", other_column: str) -> bool:
        return _is_date_only(self.types[column]) or _is_date_only(other.types[other_column])


def _count(table: str, condition: str, join: str = "") -> str:
    return f"SELECT count(*) FROM {quoted_name(table)} c {join} WHERE {condition}"


def _join(table: str, alias: str, columns: tuple[str, ...], on: tuple[str, ...]) -> str:
    q = quoted_name
    pairs = " AND ".join(f"{alias}.{q(column)} = c.{q(key)}" for column, key in zip(columns, on))
    return f"JOIN {q(table)} {alias} ON {pairs}"


def _compared(child: "TableDates", event: str, op: str, other: "TableDates", alias: str,
              column: str) -> str:
    """`c.event op alias.column`, by day when either is a date."""
    as_date = child.as_date(event, other, column)
    return f"{child.moment('c', event, as_date)} {op} {other.moment(alias, column, as_date)}"


def _patient_table(tables: list[TableDates]) -> TableDates | None:
    for table in tables:
        if table.classification == "Patient":
            return table
    return None


def _column_of(table: dict, name: str) -> str | None:
    """The table's column of this name as the table writes it (names fold to lower case)."""
    return next((c["name"] for c in table["columns"] if c["name"].lower() == name.lower()), None)


def _of_patients(schema: dict, patient: str | None) -> set[str]:
    """The tables whose rows belong to a patient: the patient table and those that refer to one
    of these tables."""
    tied = {patient} if patient else set()
    grown = True
    while grown:
        grown = False
        for table in schema["tables"]:
            if table["name"] in tied:
                continue
            if any(c.get("referencedTable") in tied and c["referencedTable"] != table["name"]
                   for c in table["columns"]):
                tied.add(table["name"])
                grown = True
    return tied


def _links(schema: dict, source: dict, by_name: dict):
    """(parent, columns, parent columns) of each of the table's foreign keys to another table.
    Columns that refer to one parent table by different columns of it are one composite key."""
    keys: dict[str, list[tuple[str, str]]] = {}
    for column in source["columns"]:
        parent = by_name.get(column.get("referencedTable") or "")
        if parent is None or parent.name == source["name"] or not column.get("referencedColumn"):
            continue
        parent_source = next(t for t in schema["tables"] if t["name"] == parent.name)
        parent_column = _column_of(parent_source, column["referencedColumn"])
        if parent_column is not None:
            keys.setdefault(parent.name, []).append((column["name"], parent_column))
    for parent_name, pairs in keys.items():
        composite = len({parent_column for _, parent_column in pairs}) == len(pairs)
        for group in [pairs] if composite else [[pair] for pair in pairs]:
            yield (by_name[parent_name], tuple(c for c, _ in group), tuple(p for _, p in group))


def date_checks(schema: dict) -> list[Check]:
    tables = [TableDates(t) for t in schema["tables"]]
    by_name = {t.name: t for t in tables}
    patient = _patient_table(tables)
    tied = _of_patients(schema, patient.name if patient else None)
    checks: list[Check] = []
    for table in tables:
        for start, end in table.pairs:
            condition = f"c.{quoted_name(end)} < c.{quoted_name(start)}"
            checks.append(Check(f"{table.name}: {end} before {start}",
                                _count(table.name, condition)))
    for source in schema["tables"]:
        child = by_name[source["name"]]
        for parent, key, parent_key in _links(schema, source, by_name):
            if parent is patient:
                continue
            join = _join(parent.name, "p", parent_key, key)
            # A reference row (a code) bounds only by its validity, a pair of its dates.
            single = len(parent.events) == 1 and parent.name in tied
            spans = parent.pairs or ([(parent.events[0], "")] if single else [])
            for start, end in spans:
                for event in child.events:
                    checks.append(Check(
                        f"{child.name}.{event} before {parent.name}.{start}",
                        _count(child.name, _compared(child, event, "<", parent, "p", start), join)))
                    if not end or (child.classification == "Medication" and
                                   (event in child.ends or "end" in event.lower())):
                        continue
                    checks.append(Check(
                        f"{child.name}.{event} after {parent.name}.{end}",
                        _count(child.name, _compared(child, event, ">", parent, "p", end), join)))
    checks += _life_checks(schema, tables, by_name)
    return checks


def _life_checks(schema: dict, tables: list[TableDates], by_name: dict) -> list[Check]:
    patient = _patient_table(tables)
    if patient is None:
        return []
    checks: list[Check] = []
    births = [c for c in patient.dated if "birth" in c.lower()]
    deaths = [c for c in patient.dated if _life_event(c) and "birth" not in c.lower()]
    # Tables of deaths (every date of theirs is a death's): the table, its patient column, the
    # patient's key column, its date.
    death_tables: list[tuple[TableDates, str, str, str]] = []
    for source in schema["tables"]:
        child = by_name[source["name"]]
        for parent, columns, referenced in _links(schema, source, by_name):
            if parent is not patient or len(columns) != 1:
                continue
            column_name = columns[0]
            join = _join(patient.name, "p", referenced, columns)
            for event in child.events:
                for born in births:
                    checks.append(Check(f"{child.name}.{event} before birth", _count(
                        child.name, _compared(child, event, "<", patient, "p", born), join)))
                for died in deaths:
                    checks.append(Check(f"{child.name}.{event} after death", _count(
                        child.name, _compared(child, event, ">", patient, "p", died), join)))
            if child.dated and not child.events:
                death_tables.append((child, column_name, referenced[0], child.dated[0]))
    for table, key, patient_key, died in death_tables:
        checks.append(Check(f"{table.name}: a patient dies more than once",
                            f"SELECT count(*) FROM (SELECT {quoted_name(key)} FROM "
                            f"{quoted_name(table.name)} GROUP BY 1 HAVING count(*) > 1) twice"))
        for event_table in tables:
            if event_table is table:
                continue
            source = next(t for t in schema["tables"] if t["name"] == event_table.name)
            links = [k for p, k, _ in _links(schema, source, by_name) if p is patient and len(k) == 1]
            for link in links:
                for event in event_table.events:
                    checks.append(Check(
                        f"{event_table.name}.{event} after a death of {table.name}",
                        _count(event_table.name,
                               _compared(event_table, event, ">", table, "d", died),
                               _join(table.name, "d", (key,), link))))
        for own in deaths:
            q = quoted_name
            checks.append(Check(
                f"{table.name}: a death other than {patient.name}.{own}",
                f"SELECT count(*) FROM {q(patient.name)} p LEFT JOIN {q(table.name)} d "
                f"ON d.{q(key)} = p.{q(patient_key)} "
                f"WHERE (p.{q(own)})::date IS DISTINCT FROM (d.{q(died)})::date"))
    return checks + _birth_checks(patient)


def _birth_checks(patient: TableDates) -> list[Check]:
    columns = {name.lower(): name for name in patient.types}
    year, month, day = (columns.get(f"{part}_of_birth") for part in ("year", "month", "day"))
    checks: list[Check] = []
    q = quoted_name
    if month:
        checks.append(Check("month of birth out of 1-12",
                            _count(patient.name, f"c.{q(month)} NOT BETWEEN 1 AND 12")))
    if day:
        checks.append(Check("day of birth out of 1-31",
                            _count(patient.name, f"c.{q(day)} NOT BETWEEN 1 AND 31")))
    for born in (c for c in patient.dated if "birth" in c.lower()):
        if year:
            checks.append(Check(f"year of birth other than {born}'s", _count(
                patient.name, f"c.{q(year)} <> extract(year FROM c.{q(born)})")))
        if month:
            checks.append(Check(f"month of birth other than {born}'s", _count(
                patient.name, f"c.{q(month)} <> extract(month FROM c.{q(born)})")))
        if day:
            checks.append(Check(f"day of birth other than {born}'s", _count(
                patient.name, f"c.{q(day)} <> extract(day FROM c.{q(born)})")))
    return checks


def violations(cluster, database: str, checks: list[Check]) -> dict[str, int]:
    """The checks broken, with the rows that break them."""
    broken: dict[str, int] = {}
    for first in range(0, len(checks), CHECKS_PER_QUERY):
        batch = list(enumerate(checks))[first:first + CHECKS_PER_QUERY]
        sql = " UNION ALL ".join(f"SELECT {i}, ({check.sql})" for i, check in batch)
        for i, n in cluster.query(database, sql):
            if int(n) > 0:
                broken[checks[int(i)].label] = int(n)
    return broken
