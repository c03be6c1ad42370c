#pragma once
// The scripted assistant's tools. They act on the stand-in's own state only: the schema is
// inspected, the last job summarised, a seed dry-run planned without writing, and a seed
// recorded as what it would write; no database is ever contacted.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/ai_artifacts.hpp"
#include "assistant/ai_facts.hpp"

namespace corvane_standins::bridge {

enum class Tool { InspectSchema, SummarizeLastJob, SeedDryRun, SeedTarget };

std::string_view tool_name(Tool tool);
bool tool_writes(Tool tool);

// The tool a plan step asks for: the one it names ("[seed_target] Seed…"), else by its words.
Tool tool_for_step(std::string_view text);

// What a request discloses of its seed target; the connection string is never kept.
struct SeedTargetView {
  std::string summary;
  std::string fingerprint;
  std::string write_strategy;
  std::string synthetic_prefix;
  std::size_t total_row_estimate = 0;
  std::vector<TableRowCount> estimates;
};

// One tool call as a step carries it, with what the run needs to know of it.
struct ToolCall {
  nlohmann::ordered_json json;  // {tool, arguments, result, executionStatus, verification...}
  bool failed = false;
  bool refused = false;
  Verification verification = Verification::NotRequired;
  std::string summary;
};

ToolCall run_tool(Tool tool, const AssistantFacts& facts,
                  const std::optional<SeedTargetView>& target, const Provenance& provenance);

// A call the approval ceiling stopped: nothing ran.
ToolCall refused_call(Tool tool, const std::optional<SeedTargetView>& target, std::string_view code,
                      std::string_view reason, std::string_view remedy);

}  // namespace corvane_standins::bridge
