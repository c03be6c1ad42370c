#include "assistant/ai_facts.hpp"

#include <cctype>
#include <mutex>
#include <numeric>

namespace corvane_standins::bridge {
std::string lower_text(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

AssistantFacts gather_facts(PopulationState& state, const JobStore& jobs) {
  AssistantFacts facts;
  {
    std::lock_guard lock(state.mutex);
    facts.schema = state.schema;
    // The source is copied only with a schema, so without one it stays "".
    if (state.schema) facts.source = state.source;
    facts.last_dry_run = state.last_dry_run;
  }
  if (const auto population = jobs.latest_population()) {
    LastJob job;
    // Row counts keep the order the summary lists them in.
    for (const auto& table : population->summary().table_rows) {
      job.tables.push_back({table.table, table.rows});
    }
    job.total_rows = total_rows(job.tables);
    job.relationships = population->schema().relationships.size();
    facts.last_job = std::move(job);
  }
  return facts;
}

const Table* table_named(const Schema& schema, const std::string& name) {
  for (const auto& table : schema.tables) {
    // Both names are lowered on each comparison. If two tables differ only in case, the first in
    // schema order is returned.
    if (lower_text(table.name) == lower_text(name)) return &table;
  }
  return nullptr;
}

std::vector<std::string> primary_keys(const Table& table) {
  std::vector<std::string> keys;
  for (const auto& column : table.columns) {
    if (column.primary_key) keys.push_back(table.name + "." + column.name);
  }
  return keys;
}

std::vector<std::string> foreign_keys(const Table& table) {
  std::vector<std::string> keys;
  for (const auto& column : table.columns) {
    if (column.foreign_key) {
      keys.push_back(table.name + "." + column.name + " \u2192 " + column.referenced_table);
    }
  }
  return keys;
}

std::size_t total_rows(const std::vector<TableRowCount>& tables) {
  // The size_t{0} seed makes the sum run in size_t. With an int seed, the result would be
  // narrowed.
  return std::accumulate(
      tables.begin(), tables.end(), std::size_t{0},
      [](std::size_t sum, const TableRowCount& table) { return sum + table.rows; });
}

}  // namespace corvane_standins::bridge
