/*
 * Maps plan steps to one of four tools and runs them over the facts handed in, turning each result
 * into the JSON a step carries. tool_for_step picks the tool. run_tool stamps the provenance with
 * that tool's capability and name, calls the matching worker (inspect, summarize_job, dry_run or
 * seed), and finish_call folds the ToolResult into a ToolCall with its execution and verification
 * status. refused_call builds the same shape for a call that never ran. The workers only read the
 * facts and build artifacts and summaries; nothing here keeps state between calls.
 */
#include "assistant/ai_tools.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace corvane_standins::bridge {
namespace {

// One row of the tool table: the enum value, the name used in step texts and JSON, whether the
// tool counts as writing, and the capability id put into the provenance of its artifacts.
struct ToolInfo {
  Tool tool;
  std::string_view name;
  bool writes;
  std::string_view capability;
};

// Order matters to tool_for_step, which returns the first entry whose name appears in the step
// text.
constexpr std::array<ToolInfo, 4> kTools{{
    {Tool::InspectSchema, "inspect_schema", false, "corvane.schema.inspect"},
    {Tool::SummarizeLastJob, "summarize_last_job", false, "corvane.population.score"},
    {Tool::SeedDryRun, "seed_dry_run", false, "corvane.seed.dry-run"},
    {Tool::SeedTarget, "seed_target", true, "corvane.seed.write"},
}};

// Linear lookup over kTools; an enum value with no entry falls back to the first entry,
// inspect_schema.
const ToolInfo& info(Tool tool) {
  for (const auto& entry : kTools) {
    if (entry.tool == tool) return entry;
  }
  return kTools.front();
}

bool has(const std::string& text, std::string_view word) {
  return text.find(word) != std::string::npos;
}

// An absent target and a target with an empty summary both read as the fixed phrase, so argument
// and summary texts never show an empty target.
std::string target_line(const std::optional<SeedTargetView>& target) {
  return target && !target->summary.empty() ? target->summary : "no disclosed target";
}

// With no target, the seed fields are still present, as empty strings and a zero estimate.
nlohmann::ordered_json arguments_of(Tool tool, const std::optional<SeedTargetView>& target) {
  nlohmann::ordered_json args = nlohmann::ordered_json::object();
  switch (tool) {
    case Tool::InspectSchema:
      args["scope"] = "current-schema";
      break;
    case Tool::SummarizeLastJob:
      args["job"] = "latest-complete";
      break;
    case Tool::SeedDryRun:
      args["target"] = target_line(target);
      args["writes"] = 0;
      break;
    case Tool::SeedTarget:
      args["target"] = target_line(target);
      args["fingerprint"] = target ? target->fingerprint : "";
      args["syntheticPrefix"] = target ? target->synthetic_prefix : "";
      args["totalRowEstimate"] = target ? target->total_row_estimate : 0;
      break;
  }
  return args;
}

nlohmann::ordered_json rows_json(const std::vector<TableRowCount>& tables) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& table : tables)
    list.push_back({{"tableName", table.table}, {"rows", table.rows}});
  return list;
}

// The singular is used only for exactly one: 1 gives "1 table", while 0 and 2 give "0 tables" and
// "2 tables".
std::string counted(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The arguments go in as a serialized JSON string, not a nested object. The verification fields
// appear only when the result asked for verification.
ToolCall finish_call(Tool tool, const std::optional<SeedTargetView>& target,
                     const ToolResult& result) {
  ToolCall call;
  call.failed = result.status == "failed";
  call.refused = result.status == "refused";
  call.verification = result.verification;
  call.summary = result.summary;
  nlohmann::ordered_json& json = call.json;
  json["tool"] = info(tool).name;
  json["arguments"] = arguments_of(tool, target).dump();
  json["result"] = tool_result_text(result);
  // Failed wins over refused; any other status reads as Succeeded.
  json["executionStatus"] = call.failed ? "Failed" : call.refused ? "Refused" : "Succeeded";
  if (result.verification != Verification::NotRequired) {
    json["verificationStatus"] = result.verification == Verification::Passed ? "Passed" : "Failed";
    json["verification"] = result.verification_summary;
  }
  return call;
}

// summary is copied into the reason before it is moved into the summary; swapping these two lines
// would leave the reason holding a moved-from string.
ToolResult failure(std::string summary, std::string code, std::string remedy) {
  ToolResult result;
  result.status = "failed";
  result.unavailable_code = std::move(code);
  result.unavailable_reason = summary;
  result.unavailable_remedy = std::move(remedy);
  result.summary = std::move(summary);
  return result;
}

ToolResult no_population() {
  return failure("No generation job has completed, so there is nothing to seed.", "NO_POPULATION",
                 "Generate a population first, then run this step again.");
}

// With no schema the call still succeeds, with a note and no artifact. Otherwise each table
// becomes an entry with its column count and key lists, and every foreign-key column is counted.
ToolResult inspect(const AssistantFacts& facts, const Provenance& provenance) {
  ToolResult result;
  result.status = "succeeded";
  if (!facts.schema) {
    result.summary = "No schema is loaded yet.";
    return result;
  }
  nlohmann::ordered_json tables = nlohmann::ordered_json::array();
  std::size_t keys = 0;
  std::string dangling;
  for (const auto& table : facts.schema->tables) {
    tables.push_back({{"name", table.name},
                      {"columns", table.columns.size()},
                      {"primaryKeys", primary_keys(table)},
                      {"foreignKeys", foreign_keys(table)}});
    for (const auto& column : table.columns) {
      if (!column.foreign_key) continue;
      ++keys;
      // Only the first foreign key whose referenced table is not found is kept, so a schema with
      // several such keys names just one. Example: orders.customer_id referencing a missing
      // customer table gives "The foreign key orders.customer_id names no table."
      if (dangling.empty() && !table_named(*facts.schema, column.referenced_table)) {
        dangling = table.name + "." + column.name;
      }
    }
  }
  const nlohmann::ordered_json content{{"tables", std::move(tables)},
                                       {"relationships", facts.schema->relationships.size()}};
  result.artifacts.push_back(make_artifact("validation", content, provenance));
  result.summary = "Inspected " + counted(facts.schema->tables.size(), "table", "tables") +
                   " with " + counted(keys, "foreign key", "foreign keys") + ".";
  result.verification = dangling.empty() ? Verification::Passed : Verification::Failed;
  result.verification_summary = dangling.empty()
                                    ? "Every foreign key names a table of the schema."
                                    : "The foreign key " + dangling + " names no table.";
  return result;
}

ToolResult summarize_job(const AssistantFacts& facts, const Provenance& provenance) {
  ToolResult result;
  result.status = "succeeded";
  // A missing last job is not a failure: the call succeeds with a note and no scorecard.
  if (!facts.last_job) {
    result.summary = "No generation job has completed yet.";
    return result;
  }
  const LastJob& job = *facts.last_job;
  const nlohmann::ordered_json content{{"tables", rows_json(job.tables)},
                                       {"totalRows", job.total_rows},
                                       {"relationships", job.relationships}};
  result.artifacts.push_back(make_artifact("scorecard", content, provenance));
  result.summary = "The last job generated " + counted(job.total_rows, "row", "rows") + " over " +
                   counted(job.tables.size(), "table", "tables") + ".";
  // all_of is true on an empty list, so a job with no tables passes verification.
  const bool filled = std::all_of(job.tables.begin(), job.tables.end(),
                                  [](const TableRowCount& table) { return table.rows > 0; });
  result.verification = filled ? Verification::Passed : Verification::Failed;
  result.verification_summary =
      filled ? "Every table of the job has rows." : "A table of the job has no rows.";
  return result;
}

// The first table whose disclosed estimate differs from what the job would write, as a text.
std::string mismatch(const SeedTargetView& target, const LastJob& job) {
  // Walks the approved estimates in order. A table absent from the job counts as 0 rows, and job
  // tables with no estimate are not checked. Example: customers approved at 100 while the job has
  // 80 gives "table customers would get 80 rows, plan approved 100". An empty text means every
  // estimate matched.
  for (const auto& planned : target.estimates) {
    const auto found =
        std::find_if(job.tables.begin(), job.tables.end(),
                     [&](const TableRowCount& t) { return t.table == planned.table; });
    const std::size_t rows = found == job.tables.end() ? 0 : found->rows;
    if (rows != planned.rows) {
      return "table " + planned.table + " would get " + std::to_string(rows) +
             " rows, plan approved " + std::to_string(planned.rows);
    }
  }
  return "";
}

// Needs a completed job but not a target; without a target it plans for the fixed no-target
// phrase. The artifact always records zero writes.
ToolResult dry_run(const AssistantFacts& facts, const std::optional<SeedTargetView>& target,
                   const Provenance& provenance) {
  if (!facts.last_job) return no_population();
  const LastJob& job = *facts.last_job;
  ToolResult result;
  result.status = "succeeded";
  const nlohmann::ordered_json content{{"target", target_line(target)},
                                       {"writeStrategy", "fk-ordered synthetic-prefix INSERT"},
                                       {"tables", rows_json(job.tables)},
                                       {"totalRows", job.total_rows},
                                       {"writes", 0}};
  result.artifacts.push_back(make_artifact("migration-plan", content, provenance));
  result.summary = "Zero-write dry run: " + counted(job.total_rows, "row", "rows") + " over " +
                   counted(job.tables.size(), "table", "tables") + " planned for " +
                   target_line(target) + ".";
  // Verification is set only when the target disclosed per-table estimates; otherwise the result
  // keeps the verification it was built with.
  if (target && !target->estimates.empty()) {
    const std::string differs = mismatch(*target, job);
    result.verification = differs.empty() ? Verification::Passed : Verification::Failed;
    result.verification_summary = differs.empty() ? "The plan matches the disclosed estimates."
                                                  : "The plan differs: " + differs + ".";
  }
  return result;
}

// The target is checked before the job, so a request missing both fails with NO_SEED_TARGET. The
// result is a diff from all-zero rows to the job's counts, plus an evidence pack that reconciles
// against the same mismatch check the dry run uses.
ToolResult seed(const AssistantFacts& facts, const std::optional<SeedTargetView>& target,
                const Provenance& provenance) {
  if (!target) {
    return failure("No seed target was disclosed with the approved plan.", "NO_SEED_TARGET",
                   "Run the zero-write dry run and approve its disclosure first.");
  }
  if (!facts.last_job) return no_population();
  const LastJob& job = *facts.last_job;
  nlohmann::ordered_json before = nlohmann::ordered_json::array();
  for (const auto& table : job.tables) before.push_back({{"tableName", table.table}, {"rows", 0}});
  const nlohmann::ordered_json change{{"target", target->summary},
                                      {"syntheticPrefix", target->synthetic_prefix},
                                      {"before", std::move(before)},
                                      {"after", rows_json(job.tables)}};
  Artifact diff = make_artifact("diff", change, provenance);
  const std::string differs = mismatch(*target, job);
  nlohmann::ordered_json reconcile = nlohmann::ordered_json::array();
  for (const auto& planned : target->estimates) {
    reconcile.push_back({{"tableName", planned.table}, {"planned", planned.rows}});
  }
  const nlohmann::ordered_json pack{{"reconciliation", std::move(reconcile)},
                                    {"writtenRows", job.total_rows},
                                    {"reconciled", differs.empty()}};
  // The evidence pack cites the diff by id. The diff must therefore be made first, and its id is
  // read here, before the diff is moved into the result below.
  Artifact evidence = make_artifact("evidence-pack", pack, provenance, {diff.id});
  ToolResult result;
  result.status = "succeeded";
  result.artifacts = {std::move(diff), std::move(evidence)};
  result.summary = "Recorded a seed of " + counted(job.total_rows, "row", "rows") + " into " +
                   counted(job.tables.size(), "table", "tables") + " of " + target->summary +
                   "; no database was contacted.";
  result.verification = differs.empty() ? Verification::Passed : Verification::Failed;
  result.verification_summary = differs.empty()
                                    ? "The recorded rows reconcile with the approved plan."
                                    : "The seed does not reconcile: " + differs + ".";
  return result;
}

}  // namespace

std::string_view tool_name(Tool tool) { return info(tool).name; }

bool tool_writes(Tool tool) { return info(tool).writes; }

// Tool names are tried first, in table order, and then the keyword groups in a fixed order.
// Dry-run words come before "seed" because a step such as "Seed dry run for the target" holds both
// and must pick the dry run; "Seed the target" picks seed_target. Text that matches nothing falls
// back to inspect_schema.
Tool tool_for_step(std::string_view text) {
  const std::string words = lower_text(text);
  for (const auto& entry : kTools) {
    if (has(words, entry.name)) return entry.tool;
  }
  if (has(words, "dry") || has(words, "fingerprint") || has(words, "disclos"))
    return Tool::SeedDryRun;
  if (has(words, "seed")) return Tool::SeedTarget;
  if (has(words, "job") || has(words, "generat") || has(words, "score") ||
      has(words, "population")) {
    return Tool::SummarizeLastJob;
  }
  return Tool::InspectSchema;
}

ToolCall run_tool(Tool tool, const AssistantFacts& facts,
                  const std::optional<SeedTargetView>& target, const Provenance& provenance) {
  // The caller's provenance is copied, so this call's artifacts carry the tool's capability and
  // operation without changing the caller's value.
  Provenance origin = provenance;
  origin.capability_id = info(tool).capability;
  origin.operation_ref = info(tool).name;
  switch (tool) {
    case Tool::InspectSchema:
      return finish_call(tool, target, inspect(facts, origin));
    case Tool::SummarizeLastJob:
      return finish_call(tool, target, summarize_job(facts, origin));
    case Tool::SeedDryRun:
      return finish_call(tool, target, dry_run(facts, target, origin));
    case Tool::SeedTarget:
      // SeedTarget leaves the switch and runs the seed after it, so every enum value reaches a
      // return.
      break;
  }
  return finish_call(tool, target, seed(facts, target, origin));
}

// Nothing runs: the result carries the refusal code, reason and remedy, and the reason doubles as
// the summary.
ToolCall refused_call(Tool tool, const std::optional<SeedTargetView>& target, std::string_view code,
                      std::string_view reason, std::string_view remedy) {
  ToolResult result;
  result.status = "refused";
  result.summary = std::string(reason);
  result.unavailable_code = std::string(code);
  result.unavailable_reason = std::string(reason);
  result.unavailable_remedy = std::string(remedy);
  return finish_call(tool, target, result);
}

}  // namespace corvane_standins::bridge
