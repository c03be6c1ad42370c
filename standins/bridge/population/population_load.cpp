/*
 * Builds the SQL text that surrounds a population load: the transaction opening and closing, one
 * WITH statement for the tables of a cycle, and UPDATEs that fill in keys the load left NULL.
 * in_one_statement and run_at read the plan's one_statement runs, which are half-open ranges of
 * places in plan.tables. one_statement_insert joins a run's sources into one statement.
 * csv_load_script first stages each CSV of a run in a temporary table and then feeds those tables
 * into that statement. The script must run in the order opening, rows, updates, closing, because
 * load_closing moves the sequences past the ids written and then commits.
 */
#include "population/population_load.hpp"

#include <algorithm>
#include <optional>

#include "ddl/ddl_cursor.hpp"
#include "ddl/ddl_lexer.hpp"
#include "population/population_render.hpp"

namespace corvane_standins::bridge {
namespace {

// Matches with same_name rather than ==, so key names find their column under that comparison; the
// first match wins, and nullopt means no column has the name.
std::optional<std::size_t> column_index(const Table& table, const std::string& name) {
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    if (same_name(table.columns[c].name, name)) return c;
  }
  return std::nullopt;
}

// The columns that find one row: the primary key, else a unique key of NOT NULL columns that
// the load writes; empty for none.
std::vector<std::size_t> row_key(const PlannedTable& planned) {
  const Table& table = *planned.table;
  std::vector<std::vector<std::string>> candidates;
  // The primary key is tried first and then the unique keys in their declared order; the first
  // candidate whose every column qualifies is the one used.
  if (!table.primary_key.empty()) candidates.push_back(table.primary_key);
  candidates.insert(candidates.end(), table.unique_keys.begin(), table.unique_keys.end());
  for (const auto& names : candidates) {
    std::vector<std::size_t> key;
    for (const auto& name : names) {
      const auto c = column_index(table, name);
      const auto& later = planned.later_columns;
      // One bad column rejects the whole candidate: a column that is missing, nullable or not
      // written by the load, or that is one of the later columns still NULL when the UPDATE runs,
      // cannot find the row.
      if (!c || table.columns[*c].nullable || !written_column(planned, *c) ||
          std::find(later.begin(), later.end(), *c) != later.end()) {
        key.clear();
        break;
      }
      key.push_back(*c);
    }
    // A candidate with no names also leaves key empty, so it is skipped like a rejected one.
    if (!key.empty()) return key;
  }
  return {};
}

Value text_value(std::string text) { return Value{Value::Kind::Text, std::move(text)}; }

}  // namespace

// Runs are half-open, so the run {2, 4} marks places 2 and 3; places in no run stay false.
std::vector<bool> in_one_statement(const PopulationPlan& plan) {
  std::vector<bool> together(plan.tables.size(), false);
  for (const auto& [first, last] : plan.one_statement) {
    for (std::size_t t = first; t < last; ++t) together[t] = true;
  }
  return together;
}

std::pair<std::size_t, std::size_t> run_at(const PopulationPlan& plan, std::size_t place) {
  for (const auto& run : plan.one_statement) {
    if (place >= run.first && place < run.second) return run;
  }
  // A place outside every run gets the one-place run {place, place + 1}, so callers can treat a
  // lone table as a run of one.
  return {place, place + 1};
}

std::string one_statement_insert(const PopulationPlan& plan,
                                 std::pair<std::size_t, std::size_t> run,
                                 const std::vector<std::string>& sources) {
  std::vector<std::string> inserts;
  for (std::size_t t = run.first; t < run.second; ++t) {
    // sources is indexed from the run's start: sources[0] belongs to place run.first, so it needs
    // run.second - run.first entries.
    const std::string& source = sources[t - run.first];
    if (!source.empty()) inserts.push_back(insert_head(plan.tables[t], std::nullopt) + source);
  }
  if (inserts.empty()) return "";
  // The keys among them are checked when the statement ends.
  std::string text;
  // Every insert but the last becomes a CTE named inserted_1, inserted_2, and so on, and the last
  // one is the main INSERT. With three inserts the text is "WITH inserted_1 AS (…),\ninserted_2 AS
  // (…)\n" followed by the third and ";". A single insert gets no WITH.
  for (std::size_t i = 0; i + 1 < inserts.size(); ++i) {
    text += (i == 0 ? "WITH " : ",\n") + std::string("inserted_") + std::to_string(i + 1) +
            " AS (\n" + inserts[i] + "\n)";
  }
  if (!text.empty()) text += "\n";
  return text + inserts.back() + ";\n";
}

void append_later_update(const PlannedTable& table, const GeneratedRow& row,
                         std::optional<Provider> provider, std::string& out) {
  std::string set;
  for (const std::size_t c : table.later_columns) {
    // Later columns beyond the row's values, or holding NULL, are skipped, so a row whose later
    // keys are all NULL yields no SET.
    if (c >= row.values.size() || row.values[c].kind == Value::Kind::Null) continue;
    set += (set.empty() ? "" : ", ") + sql_column_name(table.table->columns[c], provider) + " = " +
           sql_literal(row.values[c], provider);
  }
  const std::vector<std::size_t> key = row_key(table);
  // Nothing is written without something to set or without a key to find the row by.
  if (set.empty() || key.empty()) return;
  std::string where;
  for (const std::size_t c : key) {
    where += (where.empty() ? "" : " AND ") + sql_column_name(table.table->columns[c], provider) +
             " = " + sql_literal(row.values[c], provider);
  }
  out += "UPDATE " + sql_table_name(*table.table, provider) + " SET " + set + " WHERE " + where +
         ";\n";
}

std::string load_opening(const PopulationPlan& plan) {
  // SET CONSTRAINTS ALL DEFERRED postpones the check of deferrable keys to COMMIT, so the cycle
  // keys marked Deferred may point forwards while the rows go in.
  return plan.deferred_keys ? "BEGIN;\nSET CONSTRAINTS ALL DEFERRED;\n" : "BEGIN;\n";
}

std::string load_closing(const PopulationPlan& plan) {
  std::string text;
  for (const auto& planned : plan.tables) {
    const Table& table = *planned.table;
    const std::string name = sql_table_name(table, std::nullopt);
    for (const auto& column : table.columns) {
      std::string sequence;
      // Serial and identity columns look their sequence up with pg_get_serial_sequence by table
      // and stored column name. Sequence columns use their named sequence. For every other column
      // the continue skips to the next column.
      switch (column.auto_value) {
        case AutoValue::Serial:
        case AutoValue::Identity:
        case AutoValue::IdentityAlways:
          sequence =
              "pg_get_serial_sequence(" + sql_literal(text_value(name), std::nullopt) + ", " +
              sql_literal(text_value(stored_name(column.name, column.quoted_name)), std::nullopt) +
              ")";
          break;
        case AutoValue::Sequence:
          sequence = sql_literal(text_value(column.sequence), std::nullopt);
          break;
        default:
          continue;
      }
      const std::string written = sql_column_name(column, std::nullopt);
      // setval to the column's max makes the next nextval return one past it, so after ids 1 to 40
      // the next id is 41. HAVING drops the row when max is NULL, which leaves the sequences of
      // empty tables untouched.
      text += "SELECT setval(" + sequence + ", max(" + written + ")) FROM " + name +
              " HAVING max(" + written + ") IS NOT NULL;\n";
    }
  }
  return text + "COMMIT;\n";
}

std::string csv_load_script(const PopulationPlan& plan, const std::vector<std::string>& names,
                            const std::string& updates) {
  std::string text =
      "-- Loads the CSV files beside this script into the schema's tables, parents first, in "
      "one\n-- transaction: psql -v ON_ERROR_STOP=1 -f load.sql\n" +
      load_opening(plan);
  // Listing the written columns maps the CSV's columns by position; names must be in plan order,
  // because names[t] is read for place t.
  const auto copy = [&](std::size_t t, const std::string& into) {
    return "\\copy " + into + " (" + written_columns(plan.tables[t], std::nullopt) + ") FROM '" +
           names[t] + "' WITH (FORMAT csv, HEADER true)\n";
  };
  const std::vector<bool> together = in_one_statement(plan);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    if (!together[t]) {
      text += copy(t, sql_table_name(*plan.tables[t].table, std::nullopt));
      continue;
    }
    // A cycle whose keys cannot wait: each file into a copy of its table, then one statement.
    const auto run = run_at(plan, t);
    std::vector<std::string> sources;
    for (std::size_t r = run.first; r < run.second; ++r) {
      // Staging tables are named from place + 1, so place 4 is staged as corvane_load_5. LIKE
      // copies the table's column definitions, and ON COMMIT DROP removes the staging table when
      // the transaction ends.
      const std::string staged = "corvane_load_" + std::to_string(r + 1);
      text += "CREATE TEMPORARY TABLE " + staged + " (LIKE " +
              sql_table_name(*plan.tables[r].table, std::nullopt) + ") ON COMMIT DROP;\n" +
              copy(r, staged);
      sources.push_back("SELECT " + written_columns(plan.tables[r], std::nullopt) + " FROM " +
                        staged);
    }
    text += one_statement_insert(plan, run, sources);
    // Jumps to the run's last place, so the loop's ++t continues after the run.
    t = run.second - 1;
  }
  // The updates come after every row so each row they target exists, and before the closing so the
  // COMMIT checks them.
  return text + updates + load_closing(plan);
}

}  // namespace corvane_standins::bridge
