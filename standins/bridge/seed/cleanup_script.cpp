/*
 * Builds the SQL that undoes a seed on PostgreSQL by drawing the population again from the schema
 * and spec. Each planned table gets a temporary copy, filled by batched INSERTs of the drawn rows.
 * Then one WITH statement deletes, from each real table, the rows whose text form equals a row of
 * its copy, and selects the count for each table. Setup and removal must run in one transaction,
 * since the copies are dropped at commit.
 */
#include "seed/cleanup_script.hpp"

#include "population/population_render.hpp"
#include "population/population_rows.hpp"

namespace corvane_standins::bridge {
namespace {

// Rows of one INSERT into a copy.
constexpr std::size_t kRowsPerInsert = 500;

std::string copy_name(std::size_t place) { return "corvane_seeded_" + std::to_string(place); }

// `ROW(t."a", t."b")::text`: the row's written columns as the target's types write them.
std::string row_text(const PlannedTable& table, const char* alias) {
  std::string text = "ROW(";
  bool first = true;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!first) text += ", ";
    first = false;
    text += std::string(alias) + "." + sql_column_name(table.table->columns[c], Provider::Postgres);
  }
  return text + ")::text";
}

// The row's final values (keys set later included), for a copy.
void append_row(const PlannedTable& table, const GeneratedRow& row, std::string& out) {
  out += '(';
  bool first = true;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!first) out += ", ";
    first = false;
    // A column index past the row's values is written as NULL.
    out += c < row.values.size() ? sql_literal(row.values[c], Provider::Postgres) : "NULL";
  }
  out += ')';
}

}  // namespace

CleanupScript cleanup_script(const Schema& schema, const GenerationSpec& spec) {
  CleanupScript script;
  // An invalid spec, or a plan that cannot be made, gives an empty script: no setup and an empty
  // removal.
  if (generation_problem(schema, spec)) return script;
  auto plan = plan_population(schema, spec.count);
  if (!plan) return script;
  const std::size_t count = plan->tables.size();
  std::vector<std::string> heads(count);
  std::vector<std::string> pending(count);
  std::vector<std::size_t> pending_rows(count, 0);
  for (std::size_t t = 0; t < count; ++t) {
    const PlannedTable& table = plan->tables[t];
    heads[t] = "INSERT INTO " + copy_name(t) + " (" + written_columns(table, Provider::Postgres) +
               ") VALUES\n";
    script.setup.push_back("CREATE TEMPORARY TABLE " + copy_name(t) + " (LIKE " +
                           sql_table_name(*table.table, Provider::Postgres) + ") ON COMMIT DROP;");
  }
  const auto flush = [&](std::size_t t) {
    if (pending_rows[t] == 0) return;
    script.setup.push_back(heads[t] + pending[t] + ";");
    pending[t].clear();
    pending_rows[t] = 0;
  };
  const auto add = [&](std::size_t t, const GeneratedRow& row) {
    if (pending_rows[t] > 0) pending[t] += ",\n";
    append_row(plan->tables[t], row, pending[t]);
    // At 500 rows the batch becomes its own INSERT; the delete loop below flushes whatever is
    // left.
    if (++pending_rows[t] == kRowsPerInsert) flush(t);
  };
  PopulationRows rows(*plan, spec);
  for (std::size_t t = 0; t < count; ++t) {
    // Reference tables are drawn once, before any patient; every other table's rows are added
    // after each patient.
    if (plan->tables[t].role != TableRole::Reference) continue;
    for (const auto& row : rows.rows(t)) add(t, row);
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    rows.add_patient(i, true);
    for (std::size_t t = 0; t < count; ++t) {
      if (plan->tables[t].role == TableRole::Reference) continue;
      for (const auto& row : rows.rows(t)) add(t, row);
    }
  }
  std::string deletes;
  std::string counts;
  // Children first; the one statement lets the database check every key once it ends.
  for (std::size_t t = count; t-- > 0;) {
    flush(t);
    if (rows.total(t) == 0) continue;
    const PlannedTable& table = plan->tables[t];
    const std::string removed = "removed_" + std::to_string(t);
    // Example with rows in tables 0 and 1: "WITH removed_1 AS (DELETE ...),\nremoved_0 AS (DELETE
    // ...)", then SELECT (SELECT count(*) FROM removed_1), (SELECT count(*) FROM removed_0).
    // tables and rows are filled in the same reverse order, so they line up with the counts.
    deletes += std::string(deletes.empty() ? "WITH " : ",\n") + removed + " AS (DELETE FROM " +
               sql_table_name(*table.table, Provider::Postgres) + " AS t USING " + copy_name(t) +
               " AS s WHERE " + row_text(table, "t") + " = " + row_text(table, "s") +
               " RETURNING 1)";
    counts += std::string(counts.empty() ? "" : ", ") + "(SELECT count(*) FROM " + removed + ")";
    script.tables.push_back(table.table->name);
    script.rows.push_back(rows.total(t));
  }
  if (!counts.empty()) script.removal = deletes + "\nSELECT " + counts + ";";
  return script;
}

}  // namespace corvane_standins::bridge
