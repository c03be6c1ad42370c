#pragma once
// The texts of a population's files: SQL statements, CSV fields and HL7 fields written safely
// whatever the schema's names hold, and the HL7 and FHIR messages of its patients.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "population/population_generator.hpp"
#include "population/population_rows.hpp"

namespace corvane_standins::bridge {

// A table or column name for SQL. For a provider always quoted its way ("x", [x] or `x`, the
// quote doubled inside); without one quoted "x" only when it is not a plain name or is a
// reserved word.
std::string sql_identifier(std::string_view name, std::optional<Provider> provider);

// A name of the schema's DDL for SQL, `quoted` when the DDL wrote it in quotes. PostgreSQL keeps
// an unquoted name in lower case and a quoted one as it is, so its quoted form is the kept name;
// without a provider a quoted name that is not plain lower case is quoted, an unquoted one is
// written as `sql_identifier` writes it (in lower case where it must be quoted).
std::string sql_name(std::string_view name, bool quoted, std::optional<Provider> provider);

// The column's name for SQL, as `sql_name` writes it.
std::string sql_column_name(const Column& column, std::optional<Provider> provider);

// A table's name for SQL: schema.table outside the default schema, each part as `sql_name`
// writes it.
std::string sql_table_name(const Table& table, std::optional<Provider> provider);

// Whether a load writes the column: every column but computed ones.
bool written_column(const PlannedTable& table, std::size_t column);

// "a, b": the written columns for SQL.
std::string written_columns(const PlannedTable& table, std::optional<Provider> provider);

// `INSERT INTO t (a, b) `, with `OVERRIDING SYSTEM VALUE ` for PostgreSQL where a column is an
// identity that is always generated.
std::string insert_head(const PlannedTable& table, std::optional<Provider> provider);

// NULL, a bare number, TRUE/FALSE (1/0 for SQL Server), or a string in single quotes with
// quotes doubled (and backslashes for MySQL).
std::string sql_literal(const Value& value, std::optional<Provider> provider);

// `INSERT INTO t (a, b) VALUES (1, 'x');`, keys set later written NULL.
std::string insert_statement(const PlannedTable& table, const GeneratedRow& row,
                             std::optional<Provider> provider);

// RFC 4180: quoted when it holds a comma, a quote or a line break; quotes doubled.
std::string csv_field(std::string_view text);

// The CSV file names of the tables, in plan order: "{table}.csv", with characters other than
// letters, digits, "_", "-" and "." (and a leading ".") made "_", and "-2", "-3", ... added to
// names that would be taken twice.
std::vector<std::string> csv_file_names(const PopulationPlan& plan);

// The HL7 v2 escapes: \F\ \S\ \T\ \R\ \E\, and line breaks as \X0D\ and \X0A\.
std::string hl7_escape(std::string_view text);

// One ADT^A01 message per visit (a patient without visits: one ADT^A28 with a PV1 of class
// "N"), with a DG1 for each diagnosis and an OBX for each lab result of the visit; segments
// ended by "\r".
PopulationFile render_hl7(const PopulationPlan& plan, const GenerationSpec& spec);

// A FHIR R4 Bundle of type "collection": each patient, their encounters, conditions and lab
// observations, and every row of a table that has a resource of its own: providers as
// Practitioner, medications as MedicationRequest (a drug list as Medication), procedures as
// Procedure, coverages as Coverage, plans as InsurancePlan, claims as Claim and payments as
// PaymentReconciliation, each with an identifier that names its table and key. Claim lines and
// tables of unknown kind have none and are left out.
PopulationFile render_fhir(const PopulationPlan& plan, const GenerationSpec& spec);

}  // namespace corvane_standins::bridge
